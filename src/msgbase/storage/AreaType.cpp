/*
 * Names a type byte by its place in the table, whose order follows the AreaType values; any other
 * byte becomes "type N".
 */
#include "msgbase/storage/AreaType.h"

namespace {
constexpr const char* TypeNames[] = {"echomail", "badmail",   "dupes",    "netmail",  "unused",   "separator",
                                     "report",   "prototype", "internal", "email",    "newsgroup"};
}  // namespace

std::string AreaTypeName(uint8_t type) {
  if (type < std::size(TypeNames)) return TypeNames[type];
  return "type " + std::to_string(type);
}
