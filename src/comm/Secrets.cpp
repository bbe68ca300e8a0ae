#include "comm/Secrets.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "comm/CryptoLibrary.h"

namespace {

std::mutex secretsMutex;
std::vector<std::string> secrets;  // a text marked twice is listed twice

}  // namespace

TQLSecret::TQLSecret(std::string text) : text_(std::move(text)) {
  if (text_.empty()) return;
  std::lock_guard lock(secretsMutex);
  secrets.push_back(text_);
}

TQLSecret::~TQLSecret() {
  if (text_.empty()) return;
  std::lock_guard lock(secretsMutex);
  secrets.erase(std::find(secrets.begin(), secrets.end(), text_));
}

std::string MaskSecrets(std::string_view text) {
  std::string out(text);
  std::lock_guard lock(secretsMutex);
  for (const std::string& secret : secrets) {
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + secret.size())) {
      out.replace(at, secret.size(), secret.size(), '*');
    }
  }
  return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Digests of equal length hide the texts' lengths from the comparison.
  unsigned char digestA[EVP_MAX_MD_SIZE], digestB[EVP_MAX_MD_SIZE];
  unsigned int lengthA = 0, lengthB = 0;
  const TCryptoLibrary& crypto = Crypto();
  const bool hashed =
      crypto.EVP_Digest(a.data(), a.size(), digestA, &lengthA, crypto.EVP_sha256(), nullptr) == 1 &&
      crypto.EVP_Digest(b.data(), b.size(), digestB, &lengthB, crypto.EVP_sha256(), nullptr) == 1;
  return hashed && lengthA == lengthB && crypto.CRYPTO_memcmp(digestA, digestB, lengthA) == 0;
}
