/*
 * Works in one pass over blank, initials, the ">" run and the closing blank, and returns 0 at the
 * first step that fails. " MB> x" gives 5.
 */
#include "ui/editor/QuotePrefix.h"

namespace {
constexpr size_t MaxInitials = 4;
}

size_t QuotePrefixEnd(std::u16string_view line) {
  size_t i = line.starts_with(u' ') ? 1 : 0;
  const size_t initialsStart = i;
  while (i < line.size() && line[i] > u' ' && line[i] != u'>') ++i;
  if (i - initialsStart > MaxInitials || i == line.size() || line[i] != u'>') return 0;
  while (i < line.size() && line[i] == u'>') ++i;
  if (i == line.size()) return i;
  return line[i] == u' ' ? i + 1 : 0;
}
