#pragma once
// The single keys of reading, as keyboard-driven readers offer them beside
// the menu's Ctrl combinations: pressed without a modifier in the message
// list, the thread view or the reading pane, each carries out a command of
// the main window (when that command is enabled). The folder tree keeps its
// keys for finding an area by its first letters.
#include <optional>
#include <span>

#include "ui/main/MainCommands.h"

struct TReadingKey {
  char Key;  // the upper-case letter; the lower case works alike
  TMainCommand Command;
};

// In the order the key list shows them.
std::span<const TReadingKey> ReadingKeys();
// The command of a key code (Qt's code of a letter key), if it has one.
std::optional<TMainCommand> ReadingKeyCommand(int key);
