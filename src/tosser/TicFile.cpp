#include "tosser/TicFile.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/Crc32.h"
#include "core/TextHelpers.h"

namespace {
// The value after the keyword, as it stands (the separator included).
std::string_view RestAfter(std::string_view line, size_t keywordEnd) { return line.substr(keywordEnd); }

template <typename T>
std::optional<T> Number(std::string_view text, int base) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string Word(std::string_view rest) {
  std::string s(rest), w;
  ExtractParam(s, w);
  return w;
}

// "Created by NAME": the keyword is "Created", the value follows "by".
std::string CreatedBy(std::string_view rest) {
  std::string s(rest), by;
  ExtractWord(s, by);
  if (AsciiLower(by) != "by") return TrimLeftCtl(TrimRightCtl(rest));
  return TrimLeftCtl(TrimRightCtl(s));
}
}  // namespace

std::vector<std::string> TTicFile::DescriptionLines() const {
  if (!LDesc.empty()) return LDesc;
  return {Desc};
}

TTicFile ParseTic(std::string_view text) {
  TTicFile tic;
  text = text.substr(0, TicMaxBytes);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    size_t keywordEnd = line.find_first_of(" \t", start);
    if (keywordEnd == std::string_view::npos) keywordEnd = line.size();
    const std::string keyword = AsciiLower(std::string(line.substr(start, keywordEnd - start)));
    const std::string_view rest = RestAfter(line, keywordEnd);
    if (keyword == "area") tic.Area = Word(rest);
    else if (keyword == "file") tic.File = Word(rest);
    else if (keyword == "replaces") tic.Replaces = Word(rest);
    else if (keyword == "magic") tic.Magic = Word(rest);
    else if (keyword == "to") tic.To = Word(rest);
    else if (keyword == "from") tic.From = Word(rest);
    else if (keyword == "origin") tic.Origin = Word(rest);
    else if (keyword == "pw") tic.Pw = Word(rest);
    else if (keyword == "crc") tic.Crc = Number<uint32_t>(rest, 16);
    else if (keyword == "size") tic.Size = Number<uint64_t>(rest, 10);
    else if (keyword == "date") tic.Date = Number<int64_t>(rest, 10);
    else if (keyword == "desc") tic.Desc = std::string(rest);
    else if (keyword == "ldesc") tic.LDesc.emplace_back(rest);
    else if (keyword == "created") tic.CreatedBy = CreatedBy(rest);
    else if (keyword == "path") tic.Path.push_back(TrimLeftCtl(TrimRightCtl(rest)));
    else if (keyword == "seenby") tic.Seenby.push_back(Word(rest));
  }
  return tic;
}

std::string TicText(const TTicFile& tic, const std::vector<std::string>& description) {
  std::string text;
  auto line = [&](std::string_view keyword, std::string_view value) {
    text.append(keyword).append(value).append("\r\n");
  };
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", tic.Crc.value_or(0));
  line("Area ", tic.Area);
  line("File ", tic.File);
  line("To   ", tic.To);
  line("From ", tic.From);
  line("Origin ", tic.Origin);
  line("Crc ", crc);
  line("Size ", std::to_string(tic.Size.value_or(0)));
  line("Date ", std::to_string(tic.Date.value_or(0)));
  if (!tic.Replaces.empty()) line("Replaces ", tic.Replaces);
  if (!tic.Magic.empty()) line("Magic ", tic.Magic);
  line("Desc ", description.empty() ? std::string_view() : std::string_view(description.front()));
  for (const std::string& d : description) line("LDesc ", d);
  line("Created by ", tic.CreatedBy);
  for (const std::string& entry : tic.Path) line("Path ", entry);
  for (const std::string& entry : tic.Seenby) line("Seenby ", entry);
  if (!tic.Pw.empty()) line("Pw ", tic.Pw);
  return text;
}

std::string TicPathEntry(std::string_view address, int64_t when) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  // The names are English whatever the locale, as other systems read them.
  static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char words[64];
  std::snprintf(words, sizeof words, "%s %s %02d %02d:%02d:%02d %d UTC", Days[utc.tm_wday % 7], Months[utc.tm_mon % 12],
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900);
  return std::string(address) + " " + std::to_string(when) + " " + words;
}

std::optional<uint32_t> FileCrc32(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> block(size_t{1} << 16);
  uint32_t crc = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    crc = Crc32Continue(crc, block.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return crc;
}
