#pragma once
// The captions of the character sets in selection lists, and of the
// "automatic" first entry, in the current language (section
// TCharsetCaptions). The built-in captions are the character sets' display
// names.
#include <QString>

class TCharsetRegistry;

// Gives every registry entry its caption in the current language; the
// registry's observers refill their lists.
void RefreshCharsetCaptions(TCharsetRegistry& registry);
// "<Automatisch>": the entry with code 0 that leaves the choice to the program.
QString AutomaticCharsetCaption();
