#pragma once
// One text group: a named set of template lines (a header and a footer for
// new messages, replies, comments and forwards) and the origin texts offered
// for messages written in the areas that use the group.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMail;
class TWinRegistry;

// The template parts, in the order they are written to the store.
enum class TTextPart {
  ReplyHeader,
  ReplyFooter,
  CommentHeader,
  CommentFooter,
  NewHeader,
  NewFooter,
  ForwardHeader,
  ForwardFooter,
  Origins,
};

inline constexpr std::array<TTextPart, 9> AllTextParts{
    TTextPart::ReplyHeader, TTextPart::ReplyFooter,   TTextPart::CommentHeader,
    TTextPart::CommentFooter, TTextPart::NewHeader,   TTextPart::NewFooter,
    TTextPart::ForwardHeader, TTextPart::ForwardFooter, TTextPart::Origins,
};

// Name of the subkey a part is stored under ("ReplyHeader" ...).
const char* TextPartKey(TTextPart part);


class TTextGroup {
public:
  std::vector<std::u16string> CommentFooter;
  std::vector<std::u16string> CommentHeader;
  std::vector<std::u16string> ForwardFooter;
  std::vector<std::u16string> ForwardHeader;
  std::vector<std::u16string> NewHeader;
  std::vector<std::u16string> NewFooter;
  std::vector<std::u16string> Origins;
  std::vector<std::u16string> ReplyHeader;
  std::vector<std::u16string> ReplyFooter;
  std::u16string Name;

  std::vector<std::u16string>& Part(TTextPart part);
  const std::vector<std::u16string>& Part(TTextPart part) const;

  // Appends the part's lines to `lines` as they stand (new-message macros
  // stay for the message builder to expand when the message is stored).
  void AppendPart(TTextPart part, std::vector<std::u16string>& lines) const;
  // Appends the part's lines with the macros of `mail` expanded.
  void AppendExpandedPart(TTextPart part, const TMail& mail, std::vector<std::u16string>& lines) const;

  // Reads the group stored under `key`: wide texts, or with `wide` false the
  // legacy Windows-1252 texts. A missing name reads as "Untitled", a part
  // without Count as empty, a missing line as "?".
  void Load(const TWinRegistry& store, const std::string& key, bool wide);
  // Writes the name and every part in wide form. Each part key is rewritten
  // whole, so no line of a longer earlier part stays behind.
  void Save(TWinRegistry& store, const std::string& key) const;
};

// The origin text for a new message: `def` without a group or when the group
// has no origins; else the first origin, or with `random` one drawn
// uniformly from all of them.
std::u16string ChooseOrigin(const TTextGroup* group, bool random, const std::u16string& def);
