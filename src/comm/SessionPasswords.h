#pragma once
// The answering side's password list, shared by the session protocols:
// the session password configured for an address ("zone:net/node.point"),
// none when the address has none, and whether that link must prove its
// password by the answer to a challenge (a plain password is refused);
// and the owner's word on a caller that has logged in.
#include <optional>
#include <string>
#include <vector>

class TQLSessionPasswords {
public:
  virtual ~TQLSessionPasswords() = default;
  virtual std::optional<std::string> PasswordFor(const std::string& address) const = 0;
  virtual bool RequiresCram(const std::string& /*address*/) const { return false; }
  // The caller showing `addresses` has logged in (`secure`: by a password):
  // empty to serve it, else why it is not served now (told to the caller).
  // Called on the session's thread before the session begins; it may wait.
  virtual std::string Admit(const std::vector<std::string>& /*addresses*/, bool /*secure*/) const { return {}; }
};
