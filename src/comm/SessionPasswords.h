#pragma once
// The answering side's password list, shared by the session protocols:
// the session password configured for an address ("zone:net/node.point"),
// none when the address has none.
#include <optional>
#include <string>

class TQLSessionPasswords {
public:
  virtual ~TQLSessionPasswords() = default;
  virtual std::optional<std::string> PasswordFor(const std::string& address) const = 0;
};
