#pragma once
// One language file ("lang_NAME.ini"): sections named by window class, each
// holding "key=value" lines. Lookups ignore ASCII case in section and key
// names, as INI readers do. A value enclosed in double quotes is used without
// them, so it can keep leading and trailing blanks. Files are UTF-8; a file
// that is not valid UTF-8 is read as Windows-1252 (older language files).
// A missing or unreadable file is an empty one: it changes no text.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TLangFile {
public:
  TLangFile() = default;
  explicit TLangFile(std::filesystem::path path) : path_(std::move(path)) {}

  // The file's content; missing, unreadable or oversized files give an empty
  // language (with a log line when the file exists but cannot be used).
  static TLangFile Load(const std::filesystem::path& path);
  static TLangFile Parse(std::string_view bytes, std::filesystem::path path = {});

  const std::filesystem::path& Path() const { return path_; }
  bool Empty() const { return sections_.empty(); }

  // The value of `key` in `section`, quotes stripped; empty when missing.
  std::u16string Value(std::string_view section, std::string_view key) const;
  bool Has(std::string_view section, std::string_view key) const;

  // Adds `key` to the end of `section` (made when missing) unless it is there.
  void Add(std::string_view section, std::string_view key, std::u16string_view value);
  // The file's text: sections and keys in their order, UTF-8.
  std::string Text() const;
  // Writes Text() to Path() atomically.
  void Save() const;

  // Section names in file order, and one section's keys in order.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::u16string>> Entries;  // raw values
    std::map<std::string, size_t> Index;                           // folded key -> entry
  };
  const TSection* Find(std::string_view section) const;

  std::filesystem::path path_;
  std::vector<TSection> sections_;
  std::map<std::string, size_t> sectionIndex_;  // folded name -> section
};

// What a language component does with the file besides reading it.
struct TLangSwitches {
  // Writes the built-in text of every key the file lacks into the file: a
  // tool for making language files, never on in the shipped program.
  bool AutoCreateMode = false;
  // With AutoCreateMode, empty built-in texts are not written.
  bool IgnoreEmptyString = false;
  // With AutoCreateMode, written texts are enclosed in double quotes.
  bool AddBracket = false;
};

// The translation of `builtIn` under `key`: the file's value when it is not
// empty and has the same placeholders as `builtIn` (a mismatch is logged and
// the built-in text used); empty means "keep the built-in text". In
// auto-create mode a missing key is added with the built-in text.
std::u16string ReadText(TLangFile& file, const TLangSwitches& switches, std::string_view section,
                        std::string_view key, std::u16string_view builtIn);
// ReadText without auto-create, on a file that is only read.
std::u16string ReadText(const TLangFile& file, std::string_view section, std::string_view key,
                        std::u16string_view builtIn);

// Whether two texts have the same printf-style placeholders in the same
// order ("%s", "%d", "%5.2f" ...; "%%" is a literal percent sign).
bool PlaceholdersMatch(std::u16string_view builtIn, std::u16string_view translated);
