#include "core/LangFile.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "core/Utf8OrAnsi.h"

namespace {
// Language files are a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t MaxFileBytes = 8u << 20;

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::u16string_view Unquoted(std::u16string_view v) {
  if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') return v.substr(1, v.size() - 2);
  return v;
}

// A line of the file cannot hold a line break: texts keep theirs as "\n",
// and a backslash before "n" or another backslash is doubled.
std::u16string Escaped(std::u16string_view v) {
  std::u16string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == u'\n') {
      out += u"\\n";
    } else if (v[i] == u'\\' && i + 1 < v.size() && (v[i + 1] == u'n' || v[i + 1] == u'\\')) {
      out += u"\\\\";
    } else if (v[i] != u'\r') {
      out += v[i];
    }
  }
  return out;
}

std::u16string Unescaped(std::u16string_view v) {
  std::u16string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == u'\\' && i + 1 < v.size() && (v[i + 1] == u'n' || v[i + 1] == u'\\')) {
      out += v[++i] == u'n' ? u'\n' : u'\\';
    } else {
      out += v[i];
    }
  }
  return out;
}

// The conversion letters of the printf placeholders of `text`, in order.
std::u16string Placeholders(std::u16string_view text) {
  std::u16string letters;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'%') continue;
    size_t j = i + 1;
    if (text[j] == u'%') {
      i = j;
      continue;
    }
    while (j < text.size() && (text[j] == u'-' || text[j] == u'.' || text[j] == u':' || text[j] == u'*' ||
                               (text[j] >= u'0' && text[j] <= u'9')))
      ++j;
    if (j < text.size()) letters.push_back(text[j] >= u'A' && text[j] <= u'Z' ? text[j] + 32 : text[j]);
    i = j;
  }
  return letters;
}
}  // namespace

TLangFile TLangFile::Load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return TLangFile(path);
  auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || size > MaxFileBytes || !in) {
    LogWarning("Language file " + path.string() + " cannot be read; the built-in texts are used");
    return TLangFile(path);
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Parse(bytes, path);
}

TLangFile TLangFile::Parse(std::string_view bytes, std::filesystem::path path) {
  TLangFile file(std::move(path));
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::u16string text = Utf8OrAnsiToUtf16(bytes);
  TSection* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string::npos) end = text.size();
    std::string line = Utf16ToUtf8(std::u16string_view(text).substr(pos, end - pos));
    pos = end + 1;
    std::string_view l = Trimmed(line);
    if (l.empty() || l.front() == ';') continue;
    if (l.front() == '[' && l.back() == ']') {
      std::string name(Trimmed(l.substr(1, l.size() - 2)));
      auto [it, added] = file.sectionIndex_.emplace(Folded(name), file.sections_.size());
      if (added) file.sections_.push_back({name, {}, {}});
      current = &file.sections_[it->second];
      continue;
    }
    size_t eq = l.find('=');
    if (!current || eq == std::string_view::npos) continue;
    std::string key(Trimmed(l.substr(0, eq)));
    if (key.empty()) continue;
    std::u16string value = Utf8ToUtf16(Trimmed(l.substr(eq + 1)));
    auto [it, added] = current->Index.emplace(Folded(key), current->Entries.size());
    if (added)
      current->Entries.emplace_back(key, std::move(value));
    else
      current->Entries[it->second].second = std::move(value);  // the last one wins
  }
  return file;
}

const TLangFile::TSection* TLangFile::Find(std::string_view section) const {
  auto it = sectionIndex_.find(Folded(section));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::u16string TLangFile::Value(std::string_view section, std::string_view key) const {
  const TSection* s = Find(section);
  if (!s) return {};
  auto it = s->Index.find(Folded(key));
  if (it == s->Index.end()) return {};
  return Unescaped(Unquoted(s->Entries[it->second].second));
}

bool TLangFile::Has(std::string_view section, std::string_view key) const {
  const TSection* s = Find(section);
  return s && s->Index.count(Folded(key)) != 0;
}

void TLangFile::Add(std::string_view section, std::string_view key, std::u16string_view value) {
  auto [sit, newSection] = sectionIndex_.emplace(Folded(section), sections_.size());
  if (newSection) sections_.push_back({std::string(section), {}, {}});
  TSection& s = sections_[sit->second];
  auto [kit, newKey] = s.Index.emplace(Folded(key), s.Entries.size());
  if (newKey) s.Entries.emplace_back(std::string(key), Escaped(value));
}

std::string TLangFile::Text() const {
  std::string out;
  for (const TSection& s : sections_) {
    if (!out.empty()) out += '\n';
    out += '[' + s.Name + "]\n";
    for (const auto& [key, value] : s.Entries) out += key + '=' + Utf16ToUtf8(value) + '\n';
  }
  return out;
}

void TLangFile::Save() const { WriteFileAtomically(path_, Text()); }

std::vector<std::string> TLangFile::Sections() const {
  std::vector<std::string> names;
  for (const TSection& s : sections_) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TLangFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const TSection* s = Find(section))
    for (const auto& entry : s->Entries) keys.push_back(entry.first);
  return keys;
}

bool PlaceholdersMatch(std::u16string_view builtIn, std::u16string_view translated) {
  return Placeholders(builtIn) == Placeholders(translated);
}

std::u16string ReadText(const TLangFile& file, std::string_view section, std::string_view key,
                        std::u16string_view builtIn) {
  std::u16string value = file.Value(section, key);
  if (value.empty() || PlaceholdersMatch(builtIn, value)) return value;
  // Said once per file and key: texts are read again at every redraw.
  static std::mutex reportedMutex;
  static std::set<std::string> reported;
  std::string where = file.Path().string() + '\n' + std::string(section) + '\n' + std::string(key);
  std::lock_guard lock(reportedMutex);
  if (!reported.insert(where).second) return {};
  LogWarning("Language file " + file.Path().string() + ": [" + std::string(section) + "] " + std::string(key) +
             " has other placeholders than the built-in text; the built-in text is used");
  return {};
}

std::u16string ReadText(TLangFile& file, const TLangSwitches& switches, std::string_view section,
                        std::string_view key, std::u16string_view builtIn) {
  if (switches.AutoCreateMode && !file.Has(section, key) && (!builtIn.empty() || !switches.IgnoreEmptyString)) {
    std::u16string written(builtIn);
    // A value with blanks at either end or quotes around it only survives
    // reading when quoted.
    bool needsQuotes = !written.empty() && (written.front() == u' ' || written.back() == u' ' ||
                                            (written.front() == u'"' && written.back() == u'"' && written.size() > 1));
    if (switches.AddBracket || needsQuotes) written = u"\"" + written + u"\"";
    file.Add(section, key, written);
    return {};
  }
  return ReadText(static_cast<const TLangFile&>(file), section, key, builtIn);
}
