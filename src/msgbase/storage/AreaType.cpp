#include "msgbase/storage/AreaType.h"

#include "core/TextHelpers.h"

namespace {
constexpr const char* TypeNames[] = {"echomail", "badmail",   "dupes",    "netmail",  "unused",   "separator",
                                     "report",   "prototype", "internal", "email",    "newsgroup"};
}  // namespace

std::u16string AreaCaption(uint8_t type, std::u16string_view name) {
  std::u16string_view pattern;
  switch (type) {
    case AreaType::Echomail: pattern = u"%s (Echomail Area)"; break;
    case AreaType::Badmail: pattern = u"%s (Badmail Area)"; break;
    case AreaType::Dupes: pattern = u"%s (Dupes Area)"; break;
    case AreaType::Netmail: pattern = u"%s (Netmail Area)"; break;
    case AreaType::Report: pattern = u"%s (Report Area)"; break;
    case AreaType::Prototype: return u"Prototyp Area";
    case AreaType::Internal: pattern = u"%s (Interne Area)"; break;
    case AreaType::Email: pattern = u"%s (Email Area)"; break;
    case AreaType::Newsgroup: pattern = u"%s (Newgroup)"; break;
    default: return u"Unknown Area Type: " + std::u16string(name);
  }
  std::u16string caption(pattern);
  ReplaceFirst(caption, u"%s", name);
  return caption;
}

std::string AreaTypeName(uint8_t type) {
  if (type < std::size(TypeNames)) return TypeNames[type];
  return "type " + std::to_string(type);
}
