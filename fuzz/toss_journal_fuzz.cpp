// Parses arbitrary bytes as the import journal: either an error or a
// journal whose text form parses back to the same journal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Errors.h"
#include "tosser/TossJournal.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameJournal(const TTossJournal& a, const TTossJournal& b) {
  if (a.Done != b.Done || a.Areas.size() != b.Areas.size()) return false;
  for (size_t i = 0; i < a.Areas.size(); ++i)
    if (a.Areas[i].BasePath != b.Areas[i].BasePath || a.Areas[i].Name != b.Areas[i].Name ||
        a.Areas[i].CountBefore != b.Areas[i].CountBefore)
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TTossJournal journal;
  try {
    journal = TTossJournal::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EHarbinet&) {
    return 0;
  }
  Check(SameJournal(TTossJournal::Parse(journal.Text()), journal));
  return 0;
}
