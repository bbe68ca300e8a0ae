#include "ui/main/ReadingKeys.h"

#include <array>

namespace {
using C = TMainCommand;
constexpr std::array<TReadingKey, 8> Keys{{
    {'N', C::AcShowNextUnread},
    {'F', C::AcShowNext},
    {'B', C::AcShowPrevious},
    {'A', C::AcNextUnreadArea},
    {'R', C::AcReply},
    {'C', C::AcComment},
    {'M', C::AcReplyNetmail},
    {'D', C::AcDelete},
}};
}  // namespace

std::span<const TReadingKey> ReadingKeys() { return Keys; }

std::optional<TMainCommand> ReadingKeyCommand(int key) {
  // Qt's codes of the letter keys are the upper-case letters' codes.
  for (const TReadingKey& k : Keys)
    if (key == k.Key) return k.Command;
  return std::nullopt;
}
