#pragma once
// The passwords "harbinet setup" takes. They never come from the command
// line, which other users of the machine can read: from a file named by
// an option, else from standard input when that is no terminal, one a line
// in a fixed order, else asked on the terminal without echo. A missing
// line is an empty password; at most MaxPasswordInput bytes are read.
#include <iosfwd>
#include <optional>
#include <string>

inline constexpr size_t MaxPasswordInput = 64 * 1024;

struct TSetupPasswords {
  std::string Session, Packet, AreaFix;
};

// false when `file` cannot be read (nothing is taken then). `in` is standard
// input and `prompts` where the terminal's questions go.
bool ReadSetupPasswords(const std::optional<std::string>& file, std::istream& in, std::ostream& prompts,
                        TSetupPasswords& passwords);
