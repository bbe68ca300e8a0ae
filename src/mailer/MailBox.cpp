#include "mailer/MailBox.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/CharsetCodePage.h"
#include "core/CodePages.h"
#include "core/WinRegistry.h"

namespace {

const TSingleByteCodePage& Ansi() {
  static const TSingleByteCodePage ansi(1252, Cp1252Unicode);
  return ansi;
}

std::u16string ReadText(const TWinRegistry& store, const std::string& key, const std::string& name,
                        const std::u16string& def, bool wide) {
  if (wide)
    return store.ReadWideString(key, name, def);
  if (!store.ValueExists(key, name))
    return def;
  return Ansi().Decode(store.ReadString(key, name, ""));
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimBlanks(const std::string& s) {
  auto first = std::find_if_not(s.begin(), s.end(), IsBlankOrControl);
  auto last = std::find_if_not(s.rbegin(), s.rend(), IsBlankOrControl).base();
  return first < last ? std::string(first, last) : std::string();
}

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct TLegacyMarker {
  const char* marker;
  const char* flag;
  const char* defaultPort;
};

// Tried in this order; the first one found wins.
constexpr std::array<TLegacyMarker, 3> LegacyMarkers{{
    {"[IBN", "IBN", "24554"},
    {"[IFC", "IFC", "60179"},
    {"[ITN", "ITN", "23"},
}};

// The port of a marker's inside text ":24555": the digits after the colon
// when they form a port number, else empty.
std::string MarkerPort(const std::string& inside) {
  if (inside.empty() || inside[0] != ':')
    return {};
  size_t end = 1;
  while (end < inside.size() && end < 7 && std::isdigit(static_cast<unsigned char>(inside[end])))
    ++end;
  if (end == 1)
    return {};
  const long port = std::stol(inside.substr(1, end - 1));
  return port >= 1 && port <= 65535 ? std::to_string(port) : std::string();
}

}  // namespace

std::string LegacyHostEntryToFlags(const std::string& entry) {
  const std::string upper = Upper(entry);
  for (const TLegacyMarker& m : LegacyMarkers) {
    const size_t at = upper.find(m.marker);
    if (at == std::string::npos)
      continue;
    const size_t close = entry.find(']', at);
    const size_t insideStart = at + std::char_traits<char>::length(m.marker);
    const std::string inside =
        entry.substr(insideStart, close == std::string::npos ? std::string::npos : close - insideStart);
    std::string port = MarkerPort(inside);
    if (port.empty())
      port = m.defaultPort;
    std::string host = entry;
    host.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
    return "INA:" + host + "," + m.flag + ":" + port;
  }
  return {};
}

TMailBox::TMailBox() { Address.SetAddress(TFidoAddr{0, 8, 15, 0}); }

TMailBox::~TMailBox() {
  if (PropertiesWindow)
    PropertiesWindow->CloseView();
}

void TMailBox::Load(const TWinRegistry& store, const std::string& key, bool wide) {
  Sysop = ReadText(store, key, "Sysop", Sysop, wide);
  Name = ReadText(store, key, "Name", Name, wide);
  AreaIndicator = ReadText(store, key, "AreaIndicator", AreaIndicator, wide);
  if (store.ValueExists(key, "Address"))
    Address.SetAsString(store.ReadString(key, "Address", ""));
  Flags = store.ReadString(key, "Flags", Flags);
  Filelist = store.ReadString(key, "Filelist", Filelist);
  AreaSize = store.ReadInteger(key, "AreaSize", AreaSize);
  AreaLine = store.ReadInteger(key, "AreaLine", AreaLine);
  AreaColumn = store.ReadInteger(key, "AreaColumn", AreaColumn);
  Cram = static_cast<TCram>(std::clamp(store.ReadInteger(key, "RequireCram", static_cast<int>(Cram)), -1, 1));
  Tls = store.ReadInteger(key, "Tls", Tls) != 0;
  TlsPort = store.ReadInteger(key, "TlsPort", TlsPort);
  TlsPinned = store.ReadString(key, "TlsFingerprint", TlsPinned);
  TlsOffered = store.ReadString(key, "TlsOfferedFingerprint", TlsOffered);
  if (store.ValueExists(key, "NumberCount")) {
    Numbers.clear();
    const int count = store.ReadInteger(key, "NumberCount", 0);
    for (int i = 1; i <= count; ++i) {
      std::string number = TrimBlanks(store.ReadString(key, "Number" + std::to_string(i), ""));
      if (!number.empty())
        Numbers.push_back(std::move(number));
    }
  }
  if (!wide) {
    std::erase_if(Numbers, [this](const std::string& number) {
      if (number.find('.') == std::string::npos)
        return false;
      const std::string hostFlags = LegacyHostEntryToFlags(number);
      if (hostFlags.empty())
        return false;
      Flags += (Flags.empty() ? "" : ",") + hostFlags;
      return true;
    });
  }
  ClampRanges();
}

void TMailBox::Save(TWinRegistry& store, const std::string& key) const {
  store.WriteWideString(key, "Name", Name);
  store.WriteWideString(key, "Sysop", Sysop);
  store.WriteWideString(key, "AreaIndicator", AreaIndicator);
  store.WriteString(key, "Flags", Flags);
  store.WriteString(key, "Address", Address.AsString());
  store.WriteString(key, "Filelist", Filelist);
  store.WriteInteger(key, "AreaSize", AreaSize);
  store.WriteInteger(key, "AreaLine", AreaLine);
  store.WriteInteger(key, "AreaColumn", AreaColumn);
  store.WriteInteger(key, "RequireCram", static_cast<int>(Cram));
  store.WriteInteger(key, "Tls", Tls ? 1 : 0);
  store.WriteInteger(key, "TlsPort", TlsPort);
  store.WriteString(key, "TlsFingerprint", TlsPinned);
  store.WriteString(key, "TlsOfferedFingerprint", TlsOffered);
  const int oldCount = store.ReadInteger(key, "NumberCount", 0);
  for (size_t i = 0; i < Numbers.size(); ++i)
    store.WriteString(key, "Number" + std::to_string(i + 1), Numbers[i]);
  store.WriteInteger(key, "NumberCount", static_cast<int>(Numbers.size()));
  for (int i = static_cast<int>(Numbers.size()) + 1; i <= oldCount; ++i)
    store.DeleteValue(key, "Number" + std::to_string(i));
}

void TMailBox::Assign(const TMailBox& other) {
  Address.SetAddress(other.Address.Address());
  Sysop = other.Sysop;
  Filelist = other.Filelist;
  Numbers = other.Numbers;
  Name = other.Name;
  AreaIndicator = other.AreaIndicator;
  AreaSize = other.AreaSize;
  AreaColumn = other.AreaColumn;
  AreaLine = other.AreaLine;
  Tls = other.Tls;
  TlsPort = other.TlsPort;
  TlsPinned = other.TlsPinned;
  TlsOffered = other.TlsOffered;
  if (PropertiesWindow)
    PropertiesWindow->RefreshView();
}

void TMailBox::ClampRanges() {
  AreaSize = std::clamp(AreaSize, MinAreaSize, MaxAreaSize);
  AreaColumn = std::clamp(AreaColumn, MinAreaColumn, MaxAreaColumn);
  AreaLine = std::clamp(AreaLine, MinAreaLine, MaxAreaLine);
  if (TlsPort < 1 || TlsPort > 65535)
    TlsPort = DefaultTlsPort;
}

void TMailBox::AcceptOfferedCertificate() {
  if (TlsOffered.empty())
    return;
  TlsPinned = std::exchange(TlsOffered, std::string());
}
