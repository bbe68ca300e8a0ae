#include "mailer/CertificateCheck.h"

#include <cctype>

namespace {
std::string HexDigits(const std::string& fingerprint) {
  std::string digits;
  for (const char c : fingerprint)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digits;
}
}  // namespace

TCertificateCheck CheckCertificate(const TTlsPeer& peer, const std::string& pinned) {
  if (peer.Trusted) return TCertificateCheck::Trusted;
  if (peer.Fingerprint.empty()) return TCertificateCheck::Changed;
  if (HexDigits(pinned).empty()) return TCertificateCheck::FirstSeen;
  return HexDigits(pinned) == HexDigits(peer.Fingerprint) ? TCertificateCheck::Pinned : TCertificateCheck::Changed;
}
