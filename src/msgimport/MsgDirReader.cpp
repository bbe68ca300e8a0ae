#include "msgimport/MsgDirReader.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "core/AtomicFile.h"
#include "core/LittleEndian.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaFile.h"
#include "msgimport/BaseFields.h"
#include "msgimport/ImportTexts.h"

namespace fs = std::filesystem;

namespace {
constexpr size_t StoredHeaderSize = 190;

// The number of a name "N.msg" (any case), or 0.
uint32_t MessageNumber(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext != ".msg") return 0;
  const std::string stem = file.stem().string();
  uint32_t number = 0;
  auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), number);
  return ec == std::errc() && end == stem.data() + stem.size() ? number : 0;
}

uint16_t PointOf(const std::string& kludge) {
  const std::string value = TrimRightCtl(TrimLeftCtl(kludge));
  uint16_t point = 0;
  std::from_chars(value.data(), value.data() + value.size(), point);
  return point;
}
}  // namespace

TMsgDirReader::TMsgDirReader(const fs::path& dir, TDamageSink damaged) : damaged_(std::move(damaged)) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (const uint32_t number = MessageNumber(it->path())) files_.emplace_back(number, it->path());
  if (ec) throw EIoError("Cannot list", dir, ec.value());
  std::sort(files_.begin(), files_.end());
  std::ifstream lastread(dir / "lastread", std::ios::binary);
  uint8_t bytes[2];
  if (lastread.read(reinterpret_cast<char*>(bytes), 2)) lastRead_ = GetLE16(bytes);
}

bool TMsgDirReader::Next(TImportedMessage& message) {
  while (next_ < files_.size()) {
    const auto& [number, file] = files_[next_++];
    message = {};
    try {
      if (Read(file, number, message)) return true;
    } catch (const EHarbinet& e) {
      damaged_(file.filename().string(), e.what());
    }
  }
  return false;
}

bool TMsgDirReader::Read(const fs::path& file, uint32_t number, TImportedMessage& message) {
  TAreaFile in(file, TAreaFile::TMode::Read);
  const uint64_t size = in.Size();
  if (size < StoredHeaderSize) {
    damaged_(file.filename().string(), ImportText("MSG_ShortFile"));
    return false;
  }
  if (size - StoredHeaderSize > MaxImportedText) {
    damaged_(file.filename().string(), ImportText("MSG_LongFile"));
    return false;
  }
  std::string bytes(size, '\0');
  if (!in.ReadAt(0, bytes.data(), size)) {
    damaged_(file.filename().string(), ImportText("MSG_Unreadable"));
    return false;
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  message.Number = number;
  message.FromName = FieldText(b, 36);
  message.ToName = FieldText(b + 36, 36);
  message.Subject = FieldText(b + 72, 72);
  message.DateText = FieldText(b + 144, 20);
  message.DestAddr = {GetLE16(b + 176), GetLE16(b + 174), GetLE16(b + 166), GetLE16(b + 180)};
  message.OrigAddr = {GetLE16(b + 178), GetLE16(b + 172), GetLE16(b + 168), GetLE16(b + 182)};
  message.Attribute = GetLE16(b + 186);
  message.Text = FieldText(b + StoredHeaderSize, size - StoredHeaderSize);

  const std::string intl = GetKludge(message.Text, "INTL", "");
  if (!intl.empty()) {
    std::string rest = intl, dest, orig;
    ExtractWord(rest, dest);
    ExtractWord(rest, orig);
    TFidoAddr d, o;
    if (StrToAddr(dest, d) && StrToAddr(orig, o)) {
      message.DestAddr = {d.Zone, d.Net, d.Node, message.DestAddr.Point};
      message.OrigAddr = {o.Zone, o.Net, o.Node, message.OrigAddr.Point};
    }
  }
  const std::string fmpt = GetKludge(message.Text, "FMPT", "");
  if (!fmpt.empty()) message.OrigAddr.Point = PointOf(fmpt);
  const std::string topt = GetKludge(message.Text, "TOPT", "");
  if (!topt.empty()) message.DestAddr.Point = PointOf(topt);

  message.Read = (message.Attribute & 0x0004) != 0 || (lastRead_ != 0 && number <= lastRead_);
  message.Sent = (message.Attribute & 0x0008) != 0;
  message.Local = (message.Attribute & 0x0100) != 0;
  return true;
}
