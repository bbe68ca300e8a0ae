#pragma once
// The answering side's password list, shared by the session protocols:
// the session password configured for an address ("zone:net/node.point"),
// none when the address has none, and whether that link must prove its
// password by the answer to a challenge (a plain password is refused).
#include <optional>
#include <string>

class TQLSessionPasswords {
public:
  virtual ~TQLSessionPasswords() = default;
  virtual std::optional<std::string> PasswordFor(const std::string& address) const = 0;
  virtual bool RequiresCram(const std::string& /*address*/) const { return false; }
};
