// Decompresses arbitrary chunks; whatever decompresses must compress and
// decompress back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "msgbase/storage/Lzrw1kh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(Lzrw1khMaxSource);
  size_t n;
  try {
    n = Lzrw1khDecompress({data, size}, out);
  } catch (const ELzrw1KHData&) {
    return 0;
  }
  if (n == 0) return 0;
  out.resize(n);
  std::vector<uint8_t> chunk;
  Lzrw1khCompress(out, chunk);
  if (chunk.size() > n + 1) std::abort();
  std::vector<uint8_t> again(Lzrw1khMaxSource);
  again.resize(Lzrw1khDecompress(chunk, again));
  if (again != out) std::abort();
  return 0;
}
