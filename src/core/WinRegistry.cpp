#include "core/WinRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/RegFile.h"
#include "core/RegKey.h"

namespace fs = std::filesystem;

ERegistryFormat::ERegistryFormat(const std::string& file, int line, const std::string& reason)
    : EHarbinet((file.empty() ? "line " : file + ":") + std::to_string(line) + ": " + reason), line_(line) {}

namespace {

// The value when it has the wanted kind. A value of another kind counts as
// missing so that start-up goes on with the default; the warning names the
// value but never shows its content (it may be a password).
const TRegValue* OfKind(const TRegValue* value, TRegValueKind kind, const std::string& key, const std::string& name) {
  if (value && value->Kind != kind) {
    LogWarning("configuration value \"" + name + "\" in key \"" + key + "\" has the wrong kind; using the default");
    return nullptr;
  }
  return value;
}

// The number N of an item named `prefix`N (N in decimal without leading
// zeros, as list writers write it, or too large for any list: LLONG_MAX);
// nullopt for any other name.
std::optional<long long> ItemNumber(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || !RegNameEqual(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '0' && digits.size() > 1) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  long long n = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc::result_out_of_range ? LLONG_MAX : n;
}

bool IsItemAbove(std::string_view name, std::string_view prefix, int count) {
  std::optional<long long> n = ItemNumber(name, prefix);
  return n && *n > count;
}

std::string ItemName(size_t n) { return "Item" + std::to_string(n); }

[[noreturn]] void ThrowReadError(const fs::path& file, int error) {
  throw ERegistryIo("cannot read " + file.string() + ": " + std::strerror(error));
}

class TFileDescriptor {
public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

// The file's bytes, or nullopt when it does not exist.
std::optional<std::string> ReadWholeFile(const fs::path& file) {
  TFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowReadError(file, errno);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowReadError(file, errno);
    }
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// The file already holds `text` and only its owner may read it.
bool AlreadySaved(const fs::path& file, const std::string& text) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) != 0 || static_cast<size_t>(st.st_size) != text.size())
    return false;
  try {
    return ReadWholeFile(file) == text;
  } catch (const ERegistryIo&) {
    return false;
  }
}

}  // namespace

TWinRegistry::TWinRegistry(std::string rootPath)
    : rootPath_(std::move(rootPath)), root_(std::make_unique<TRegKey>()) {}

TWinRegistry::~TWinRegistry() = default;

const TRegValue* TWinRegistry::FindValue(const std::string& key, const std::string& name) const {
  const TRegKey* k = root_->Find(SplitKeyPath(key));
  return k ? k->Value(name) : nullptr;
}

void TWinRegistry::SetValue(const std::string& key, const std::string& name, const TRegValue& value) {
  root_->Ensure(SplitKeyPath(key)).SetValue(name, value);
}

std::string TWinRegistry::ReadString(const std::string& key, const std::string& name, const std::string& def) const {
  const TRegValue* v = OfKind(FindValue(key, name), TRegValueKind::String, key, name);
  return v ? v->Text : def;
}

void TWinRegistry::WriteString(const std::string& key, const std::string& name, const std::string& text) {
  TRegValue v;
  v.Kind = TRegValueKind::String;
  v.Text = text;
  SetValue(key, name, v);
}

std::u16string TWinRegistry::ReadWideString(const std::string& key, const std::string& name,
                                            const std::u16string& def) const {
  const TRegValue* v = OfKind(FindValue(key, name), TRegValueKind::Binary, key, name);
  return v ? WideFromBytes(v->Data) : def;
}

void TWinRegistry::WriteWideString(const std::string& key, const std::string& name, const std::u16string& text) {
  TRegValue v;
  v.Kind = TRegValueKind::Binary;
  v.Data = WideToBytes(text);
  SetValue(key, name, v);
}

int32_t TWinRegistry::ReadInteger(const std::string& key, const std::string& name, int32_t def) const {
  const TRegValue* v = OfKind(FindValue(key, name), TRegValueKind::Integer, key, name);
  return v ? v->Number : def;
}

void TWinRegistry::WriteInteger(const std::string& key, const std::string& name, int32_t value) {
  TRegValue v;
  v.Kind = TRegValueKind::Integer;
  v.Number = value;
  SetValue(key, name, v);
}

bool TWinRegistry::ReadBool(const std::string& key, const std::string& name, bool def) const {
  return ReadInteger(key, name, def ? 1 : 0) != 0;
}

void TWinRegistry::WriteBool(const std::string& key, const std::string& name, bool value) {
  WriteInteger(key, name, value ? 1 : 0);
}

size_t TWinRegistry::ReadBinary(const std::string& key, const std::string& name, size_t size, void* buffer) const {
  const TRegValue* v = OfKind(FindValue(key, name), TRegValueKind::Binary, key, name);
  if (!v) return 0;
  size_t n = std::min(size, v->Data.size());
  if (n > 0) std::memcpy(buffer, v->Data.data(), n);
  return n;
}

void TWinRegistry::WriteBinary(const std::string& key, const std::string& name, size_t size, const void* buffer) {
  TRegValue v;
  v.Kind = TRegValueKind::Binary;
  if (size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    v.Data.assign(bytes, bytes + size);
  }
  SetValue(key, name, v);
}

bool TWinRegistry::ValueExists(const std::string& key, const std::string& name) const {
  return FindValue(key, name) != nullptr;
}

bool TWinRegistry::KeyExists(const std::string& key) const { return root_->Find(SplitKeyPath(key)) != nullptr; }

long TWinRegistry::DataSize(const std::string& key, const std::string& name) const {
  const TRegKey* k = root_->Find(SplitKeyPath(key));
  if (!k) return -1;
  const TRegValue* v = k->Value(name);
  if (!v) return 0;
  switch (v->Kind) {
    case TRegValueKind::String: return static_cast<long>(v->Text.size());
    case TRegValueKind::Integer: return static_cast<long>(sizeof(int32_t));
    case TRegValueKind::Binary: return static_cast<long>(v->Data.size());
  }
  return 0;
}

void TWinRegistry::DeleteValue(const std::string& key, const std::string& name) {
  if (TRegKey* k = root_->Find(SplitKeyPath(key))) k->RemoveValue(name);
}

void TWinRegistry::DeleteKey(const std::string& key) { root_->Remove(SplitKeyPath(key)); }

std::vector<std::string> TWinRegistry::SubKeys(const std::string& key) const {
  std::vector<std::string> names;
  if (const TRegKey* k = root_->Find(SplitKeyPath(key)))
    for (const auto& [name, child] : k->Children()) names.push_back(name);
  return names;
}

std::vector<std::string> TWinRegistry::ValueNames(const std::string& key) const {
  std::vector<std::string> names;
  if (const TRegKey* k = root_->Find(SplitKeyPath(key)))
    for (const auto& [name, value] : k->Values()) names.push_back(name);
  return names;
}

int32_t TWinRegistry::ReadCount(const std::string& key, const std::string& itemPrefix) const {
  int32_t count = ReadInteger(key, "Count", 0);
  if (count < 0 || count > MaxListCount) {
    LogWarning("configuration list " + key + " has an impossible Count (" + std::to_string(count) + ")");
    count = count < 0 ? 0 : MaxListCount;
  }
  long long last = 0;
  if (const TRegKey* k = root_->Find(SplitKeyPath(key))) {
    auto consider = [&](const std::string& name) {
      std::optional<long long> n = ItemNumber(name, itemPrefix);
      if (n && *n <= count) last = std::max(last, *n);
    };
    for (const auto& [name, child] : k->Children()) consider(name);
    for (const auto& [name, value] : k->Values()) consider(name);
  }
  if (last < count)
    LogWarning("configuration list " + key + " has Count " + std::to_string(count) + " but its items end at " +
               std::to_string(last));
  return static_cast<int32_t>(last);
}

void TWinRegistry::ReadStringList(const std::string& key, std::vector<std::string>& list) const {
  list.clear();
  int32_t count = ReadCount(key, "Item");
  for (int32_t n = 1; n <= count; ++n) list.push_back(ReadString(key, ItemName(n), ""));
}

void TWinRegistry::WriteStringList(const std::string& key, const std::vector<std::string>& list) {
  for (size_t n = 1; n <= list.size(); ++n) WriteString(key, ItemName(n), list[n - 1]);
  WriteInteger(key, "Count", static_cast<int32_t>(list.size()));
  RemoveItemsAbove(key, "", static_cast<int>(list.size()));
}

void TWinRegistry::ReadWideStringList(const std::string& key, std::vector<std::u16string>& list) const {
  list.clear();
  int32_t count = ReadCount(key, "Item");
  for (int32_t n = 1; n <= count; ++n) list.push_back(ReadWideString(key, ItemName(n), u""));
}

void TWinRegistry::WriteWideStringList(const std::string& key, const std::vector<std::u16string>& list) {
  for (size_t n = 1; n <= list.size(); ++n) WriteWideString(key, ItemName(n), list[n - 1]);
  WriteInteger(key, "Count", static_cast<int32_t>(list.size()));
  RemoveItemsAbove(key, "", static_cast<int>(list.size()));
}

void TWinRegistry::RemoveItemsAbove(const std::string& key, const std::string& prefix, int count) {
  TRegKey* k = root_->Find(SplitKeyPath(key));
  if (!k) return;
  std::vector<std::string> keys, values;
  if (!prefix.empty())
    for (const auto& [name, child] : k->Children())
      if (IsItemAbove(name, prefix, count)) keys.push_back(name);
  for (const auto& [name, value] : k->Values())
    if (IsItemAbove(name, "Item", count)) values.push_back(name);
  for (const auto& name : keys) k->RemoveChild(name);
  for (const auto& name : values) k->RemoveValue(name);
}

void TWinRegistry::Load(const fs::path& file) {
  auto fresh = std::make_unique<TRegKey>();
  if (std::optional<std::string> bytes = ReadWholeFile(file))
    ApplyRegChanges(*fresh, ParseRegText(*bytes, rootPath_, file.string()));
  root_ = std::move(fresh);
}

// The store holds passwords: the file is created 0600 and replaced
// atomically, so a failed save leaves the previous file as it was.
void TWinRegistry::Save(const fs::path& file) const {
  const std::string text = ExportText();
  if (AlreadySaved(file, text)) return;
  try {
    WriteFileAtomically(file, text, 0600);
  } catch (const EIoError& e) {
    throw ERegistryIo(std::string("cannot save the configuration: ") + e.what());
  }
}

std::string TWinRegistry::ExportText() const { return FormatRegText(*root_, rootPath_); }

void TWinRegistry::ImportText(const std::string& bytes, const std::string& file) {
  ApplyRegChanges(*root_, ParseRegText(bytes, rootPath_, file));
}
