#pragma once
// The request file of the common outbound layout: one requested file a
// line, ended by CR LF, the file name optionally followed by one blank and
// a password that begins with "!".
//
// The editor keeps request lines as the user typed or picked them; each
// line's first word is the file name and its second word, when it begins
// with "!", the password. Anything after them (a file list's size and
// description, say) is left out of the file.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The names every system answers with what they stand for.
inline constexpr std::array<std::string_view, 7> MagicNames = {"FILES",    "NEWFILES",  "ALLFILES", "NODELIST",
                                                               "POINTLIST", "NODEDIFF", "POINTDIFF"};

// The bytes of the request file for `lines`; empty when no line names a
// file. Control characters separate words like blanks and never reach the
// file, so each line stays one request.
std::string RequestFileText(const std::vector<std::string>& lines);

// The request lines of a request file's bytes: every non-empty line, with
// CR, LF or CR LF as line ends and a last line without one kept.
std::vector<std::string> RequestLinesOf(std::string_view bytes);
