// Parses arbitrary bytes as an index file.
#include <cstdint>

#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/PackedIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TPackedIndex index = ParsePackedIndex({data, size});
    if (index.DataEnd > size) __builtin_trap();
  } catch (const EAreaFormat&) {
  }
  return 0;
}
