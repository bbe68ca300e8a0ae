/*
 * Builds and reads the EMSI_DAT packet body. Fields lays out eight braced fields and the IDENT
 * group, each value escaped, and EmsiDatBody frames them with a four-hex-digit length and a CRC-16
 * over the tag, the length and the fields. ReadEmsiDat checks the framing and the CRC on the raw
 * bytes before ParseFields cuts the groups and unescapes them. Protocol choice and our
 * compatibility codes share one preference order: Hydra, then ZedZap, then ZModem.
 */
#include "comm/EmsiDat.h"

#include <algorithm>
#include <cstdio>

#include "comm/Crc16.h"
#include "core/TextHelpers.h"

namespace {

// The CRC covers this tag, then the length and the fields, without the leading "**"; the tag
// itself is not part of the body.
constexpr std::string_view Tag = "EMSI_DAT";

// Accepts exactly four hex digits, so the result is at most 0xFFFF; a three-character text or
// "12G4" gives none.
std::optional<unsigned> Hex4(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The low 16 bits as four uppercase, zero-padded hex digits: 300 gives "012C".
std::string Hex4Text(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// Example: "a}b", a backslash and a tab become "a}}b\5C\09".
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '}' || c == ']') {
      out.append(2, c);
    } else if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "\\%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Reverses Escape, and also takes a doubled backslash, which Escape never writes. A backslash
// followed by neither a backslash nor two hex digits is kept as it is, so "\4" stays two
// characters.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '}' || c == ']') && i + 1 < text.size() && text[i + 1] == c) {
      out += c;
      ++i;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += c;
      ++i;
    } else if (c == '\\' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The next group opened by `open` and closed by `close` (doubled inside),
// its text still escaped; none when the text holds no whole group.
std::optional<std::string_view> NextGroup(std::string_view& text, char open, char close) {
  // Trace: "{a}}b}rest" yields "a}}b" and leaves "rest" in `text`. On failure `text` is left
  // unchanged.
  if (text.empty() || text.front() != open) return std::nullopt;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    std::string_view group = text.substr(1, i - 1);
    text.remove_prefix(i + 1);
    return group;
  }
  return std::nullopt;
}

// An empty list gives an empty text; no separator comes before the first item.
std::string Joined(const std::vector<std::string>& items, char separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : std::string(1, separator)) + item;
  return out;
}

// Empty pieces are dropped, so runs of separators and leading or trailing ones vanish: "a  b "
// gives "a" and "b".
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const size_t at = text.find(separator);
    if (at != 0) items.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return items;
}

// The password comes in separately so that EmsiDatLogText can lay out the same fields with it
// masked. The field order here must match the order ParseFields reads.
std::string Fields(const TEmsiData& data, std::string_view password) {
  std::string out = "{EMSI}";
  for (const std::string& field :
       {Joined(data.Addresses, ' '), std::string(password), Joined(data.LinkCodes, ','),
        Joined(data.Compatibility, ','), data.MailerCode, data.MailerName, data.MailerVersion, data.MailerSerial}) {
    out += "{" + Escape(field) + "}";
  }
  // IDENT is written as a named group whose value holds six bracketed items.
  out += "{IDENT}{";
  for (const std::string* field :
       {&data.SystemName, &data.Location, &data.Sysop, &data.Phone, &data.Speed, &data.Flags}) {
    out += "[" + Escape(*field) + "]";
  }
  return out + "}";
}

// Groups are cut on the escaped text and only then unescaped, so a doubled "}" inside a value
// never ends that value.
std::optional<TEmsiData> ParseFields(std::string_view text) {
  std::optional<std::string_view> emsi = NextGroup(text, '{', '}');
  if (!emsi || *emsi != "EMSI") return std::nullopt;
  // All eight fields are required; a missing one rejects the whole packet.
  std::string fields[8];
  for (std::string& field : fields) {
    std::optional<std::string_view> group = NextGroup(text, '{', '}');
    if (!group) return std::nullopt;
    field = Unescape(*group);
  }
  TEmsiData data;
  data.Addresses = Split(fields[0], ' ');
  data.Password = fields[1];
  data.LinkCodes = Split(fields[2], ',');
  data.Compatibility = Split(fields[3], ',');
  data.MailerCode = fields[4];
  data.MailerName = fields[5];
  data.MailerVersion = fields[6];
  data.MailerSerial = fields[7];
  // Further groups come as name and value pairs. A name without a value rejects the packet and
  // unknown names are skipped. IDENT items are taken in order until the first missing one, and the
  // fields after it stay empty.
  while (std::optional<std::string_view> name = NextGroup(text, '{', '}')) {
    std::optional<std::string_view> value = NextGroup(text, '{', '}');
    if (!value) return std::nullopt;
    if (*name != "IDENT") continue;
    for (std::string* field :
         {&data.SystemName, &data.Location, &data.Sysop, &data.Phone, &data.Speed, &data.Flags}) {
      std::optional<std::string_view> item = NextGroup(*value, '[', ']');
      if (!item) break;
      *field = Unescape(*item);
    }
  }
  // Anything left that is not a whole group, such as a stray byte after the last brace, rejects
  // the packet.
  if (!text.empty()) return std::nullopt;
  return data;
}

}  // namespace

std::string EmsiDatBody(const TEmsiData& data) {
  // The length counts only the fields; the CRC covers "EMSI_DAT", the four length digits and the
  // fields.
  const std::string fields = Fields(data, data.Password);
  const std::string length = Hex4Text(static_cast<unsigned>(fields.size()));
  return length + fields + Hex4Text(StrCrc16(std::string(Tag) + length + fields)) + "\r";
}

TEmsiDatCheck ReadEmsiDat(std::string_view received, TEmsiData& data, size_t& used, std::string& reason) {
  if (received.size() < 4) return TEmsiDatCheck::Incomplete;
  const std::optional<unsigned> length = Hex4(received.substr(0, 4));
  if (!length) {
    reason = "EMSI_DAT length is not hexadecimal";
    return TEmsiDatCheck::Bad;
  }
  // The packet is four length digits, the fields, four CRC digits and the carriage return. A
  // length of 0x012C (300) needs 309 bytes, with the CRC at 304 to 307 and the return at 308.
  if (received.size() < *length + 9) return TEmsiDatCheck::Incomplete;
  const std::optional<unsigned> crc = Hex4(received.substr(4 + *length, 4));
  if (!crc || received[*length + 8] != '\r') {
    reason = "EMSI_DAT does not end where its length says";
    return TEmsiDatCheck::Bad;
  }
  // The CRC is checked on the raw bytes before any field is read.
  if (*crc != StrCrc16(std::string(Tag) + std::string(received.substr(0, 4 + *length)))) {
    reason = "EMSI_DAT CRC error";
    return TEmsiDatCheck::Bad;
  }
  std::optional<TEmsiData> parsed = ParseFields(received.substr(4, *length));
  if (!parsed) {
    reason = "EMSI_DAT fields are damaged";
    return TEmsiDatCheck::Bad;
  }
  data = std::move(*parsed);
  // Bytes past `used` belong to whatever follows the packet and are left to the caller.
  used = *length + 9;
  return TEmsiDatCheck::Good;
}

// Eight asterisks replace any password. An empty one stays empty, so the log still shows whether
// one was sent.
std::string EmsiDatLogText(const TEmsiData& data) { return Fields(data, data.Password.empty() ? "" : "********"); }

// Codes must match exactly. ZModem needs no flag of its own, so a remote offering only "ZMO" gets
// ZModem even with both options off.
TEmsiProtocol ChooseEmsiProtocol(const std::vector<std::string>& remoteCodes, bool zedzap, bool hydra) {
  const auto has = [&](std::string_view code) {
    return std::find(remoteCodes.begin(), remoteCodes.end(), code) != remoteCodes.end();
  };
  if (hydra && has("HYD")) return TEmsiProtocol::Hydra;
  if (zedzap && has("ZAP")) return TEmsiProtocol::ZedZap;
  if (has("ZMO")) return TEmsiProtocol::ZModem;
  return TEmsiProtocol::None;
}

// The list always ends with "ZMO", so it is never empty, and it follows the preference order
// ChooseEmsiProtocol uses.
std::vector<std::string> EmsiCompatibility(bool zedzap, bool hydra) {
  std::vector<std::string> codes;
  if (hydra) codes.emplace_back("HYD");
  if (zedzap) codes.emplace_back("ZAP");
  codes.emplace_back("ZMO");
  return codes;
}
