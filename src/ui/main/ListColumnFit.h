#pragma once
// How the message list shares its width: the subject takes what is spare and
// keeps a readable minimum; the columns that give way shrink for it, one
// after the other in their order, each down to its own minimum, before the
// subject shrinks below its one. The widths the user chose are the most a
// column that gives way takes.
#include <span>
#include <vector>

struct TGiveWay {
  int Want = 0;  // 0: the column is hidden
  int Min = 0;
};

// The widths of the give-way columns, in their order. `fixed` is the width
// of the other visible columns, the subject excluded.
std::vector<int> FitListColumns(int available, int fixed, int subjectMin, std::span<const TGiveWay> giveWay);
