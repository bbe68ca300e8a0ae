/*
 * Builds and checks the password step of the BinkP handshake. A challenge is 16 random bytes
 * carried as hex digits. The answer is the HMAC-MD5 of the challenge's bytes, keyed with the
 * password. The check compares through SameSecret either that answer or the plain password.
 */
#include "comm/BinkPAuth.h"

#include <stdexcept>

#include "comm/BinkPFrames.h"
#include "comm/CryptoLibrary.h"
#include "comm/Secrets.h"

namespace {

// Each byte becomes two lowercase digits, high nibble first, so 16 bytes give 32 characters.
std::string Hex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// The bytes of an even number of hexadecimal digits; none otherwise.
std::optional<std::string> Unhex(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    // The name unescaper reads this as the older "\HH" form. Two hex digits yield one byte, while
    // a pair such as "zq" keeps the backslash, giving three bytes, and the whole text is refused.
    std::string escaped = "\\" + std::string(hex.substr(i, 2));
    std::string byte = UnescapeBinkPName(escaped);
    if (byte.size() != 1) return std::nullopt;
    bytes += byte;
  }
  return bytes;
}

}  // namespace

std::string NewBinkPChallenge() {
  unsigned char bytes[16];
  if (Crypto().RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no secure random source");
  return Hex(bytes, sizeof bytes);
}

std::optional<std::string> CramChallengeOf(std::string_view optText) {
  static constexpr std::string_view Prefix = "CRAM-MD5-";
  std::vector<std::string_view> words = BinkPWords(optText);
  if (words.empty() || words.front() != "OPT") return std::nullopt;
  // Only the first CRAM-MD5 word counts: if it is malformed or longer than 128 digits, the search
  // ends with none.
  for (std::string_view word : words) {
    if (!word.starts_with(Prefix)) continue;
    std::string_view hex = word.substr(Prefix.size());
    if (hex.size() > 128 || !Unhex(hex)) return std::nullopt;
    return std::string(hex);
  }
  return std::nullopt;
}

std::string CramMd5Answer(std::string_view password, std::string_view challengeHex) {
  const std::string challenge = Unhex(challengeHex).value_or(std::string());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  Crypto().HMAC(Crypto().EVP_md5(), password.data(), static_cast<int>(password.size()),
       reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest, &length);
  return "CRAM-MD5-" + Hex(digest, length);
}

bool BinkPPasswordMatches(std::string_view password, std::string_view given, std::string_view challengeHex) {
  if (!challengeHex.empty() && given.starts_with("CRAM-MD5-")) {
    return SameSecret(CramMd5Answer(password, challengeHex), given);
  }
  return SameSecret(password.empty() ? "-" : password, given);
}
