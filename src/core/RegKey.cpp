#include "core/RegKey.h"

#include <algorithm>
#include <utility>

namespace {
unsigned char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}
}  // namespace

bool TRegNameLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

bool RegNameEqual(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Fold(x) == Fold(y); });
}

std::u16string WideFromBytes(const std::vector<uint8_t>& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return text;
}

std::vector<uint8_t> WideToBytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

const TRegKey* TRegKey::Find(const std::vector<std::string>& path) const {
  const TRegKey* key = this;
  for (const auto& name : path) {
    auto it = key->children_.find(name);
    if (it == key->children_.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

TRegKey* TRegKey::Find(const std::vector<std::string>& path) {
  return const_cast<TRegKey*>(std::as_const(*this).Find(path));
}

TRegKey& TRegKey::Ensure(const std::vector<std::string>& path) {
  TRegKey* key = this;
  for (const auto& name : path) {
    auto it = key->children_.find(name);
    if (it == key->children_.end()) it = key->children_.emplace(name, std::make_unique<TRegKey>()).first;
    key = it->second.get();
  }
  return *key;
}

void TRegKey::Remove(const std::vector<std::string>& path) {
  if (path.empty()) {
    Clear();
    return;
  }
  TRegKey* parent = Find(std::vector<std::string>(path.begin(), path.end() - 1));
  if (parent) parent->RemoveChild(path.back());
}

void TRegKey::RemoveChild(std::string_view name) {
  auto it = children_.find(name);
  if (it != children_.end()) children_.erase(it);
}

const TRegValue* TRegKey::Value(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

void TRegKey::SetValue(std::string_view name, TRegValue value) {
  auto it = values_.find(name);
  if (it == values_.end())
    values_.emplace(std::string(name), std::move(value));
  else
    it->second = std::move(value);
}

void TRegKey::RemoveValue(std::string_view name) {
  auto it = values_.find(name);
  if (it != values_.end()) values_.erase(it);
}

void TRegKey::Clear() {
  children_.clear();
  values_.clear();
}
