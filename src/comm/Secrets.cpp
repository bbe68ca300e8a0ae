#include "comm/Secrets.h"

#include <algorithm>
#include <mutex>
#include <vector>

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
