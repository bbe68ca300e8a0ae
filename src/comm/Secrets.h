#pragma once
// Texts that must never reach a device log, the debug trace or a report:
// session passwords, the password of a handshake packet, whatever an owner
// marks secret. A TQLSecret marks its text for as long as it lives; every
// log writer of the library masks marked texts before writing. Thread-safe.
#include <string>
#include <string_view>

class TQLSecret {
public:
  explicit TQLSecret(std::string text);
  ~TQLSecret();
  TQLSecret(const TQLSecret&) = delete;
  TQLSecret& operator=(const TQLSecret&) = delete;

private:
  std::string text_;
};

// `text` with every occurrence of a marked text replaced by as many "*".
std::string MaskSecrets(std::string_view text);

// Whether two secrets are equal, in a time that depends on neither their
// contents nor where they differ.
bool SameSecret(std::string_view a, std::string_view b);
