#include "msgbase/text/UUEncode.h"

namespace {
constexpr size_t LineBytes = 45;

char Encoded(unsigned value) { return value == 0 ? '`' : static_cast<char>(value + 32); }
}  // namespace

std::vector<std::string> UUEncodeLines(std::string_view bytes, std::string_view name) {
  std::vector<std::string> lines{"begin 644 " + std::string(name)};
  for (size_t at = 0; at < bytes.size(); at += LineBytes) {
    std::string_view chunk = bytes.substr(at, LineBytes);
    std::string line(1, Encoded(static_cast<unsigned>(chunk.size())));
    for (size_t k = 0; k < chunk.size(); k += 3) {
      auto byte = [&](size_t j) { return k + j < chunk.size() ? static_cast<unsigned char>(chunk[k + j]) : 0u; };
      const unsigned a = byte(0), b = byte(1), c = byte(2);
      line += Encoded(a >> 2);
      line += Encoded((a << 4 | b >> 4) & 63);
      line += Encoded((b << 2 | c >> 6) & 63);
      line += Encoded(c & 63);
    }
    line.resize(1 + (4 * chunk.size() + 2) / 3);
    lines.push_back(std::move(line));
  }
  lines.emplace_back("`");
  lines.emplace_back("end");
  return lines;
}
