#pragma once
// A file as uuencoded message text: "begin 644 <name>", lines of up to 45
// bytes, the zero-length line "`" and "end". A zero value is written as the
// grave accent, never as a blank, so trailing-blank trimming on the way
// cannot damage a line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The largest file the editor inserts uuencoded; message texts are meant to
// stay far below what mail programs handle.
inline constexpr uint64_t UUEncodeMaxBytes = 65000;

std::vector<std::string> UUEncodeLines(std::string_view bytes, std::string_view name);
