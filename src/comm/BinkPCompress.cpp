/*
 * Wraps zlib streams for BinkP's GZ data frames. The deflater runs at the fastest level and checks
 * each 131072-byte stretch of input against the 90 percent rule. The first stretch that fails
 * switches the stream to stored blocks for the rest of it. The inflater grows its output in 64 KiB
 * steps and stops once the caller's limit is passed. Two helpers decide beforehand whether a file
 * goes compressed at all.
 */
#include "comm/BinkPCompress.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/TextHelpers.h"

namespace {

constexpr size_t Step = 65536;
// The stretch of input over which the deflater judges whether it pays:
// several blocks, so zlib's own buffering does not skew the count.
constexpr uint64_t Stretch = 131072;

// For example, 131072 bytes in pay while at most 117964 come out.
bool Pays(uint64_t in, uint64_t out) { return out * 100 <= in * BinkPCompressPaysPercent; }

}  // namespace

TBinkPDeflater::TBinkPDeflater() : stream_(std::make_unique<z_stream_s>()) {
  if (deflateInit(stream_.get(), Z_BEST_SPEED) != Z_OK) throw std::runtime_error("zlib deflate init failed");
}

TBinkPDeflater::~TBinkPDeflater() { deflateEnd(stream_.get()); }

std::string TBinkPDeflater::Compress(std::string_view input, bool finish) {
  std::string output = Deflate(input, finish ? Z_FINISH : Z_NO_FLUSH);
  if (!finish && compressing_) StoreWhenNotPaying(output);
  return output;
}

void TBinkPDeflater::StoreWhenNotPaying(std::string& output) {
  // Only whole stretches are judged; a stretch that paid starts the next one at the current
  // totals.
  if (stream_->total_in - stretchIn_ < Stretch) return;
  if (Pays(stream_->total_in - stretchIn_, stream_->total_out - stretchOut_)) {
    stretchIn_ = stream_->total_in;
    stretchOut_ = stream_->total_out;
    return;
  }
  // Ends the current block so the stored blocks start on a boundary. deflateParams may still write
  // pending output, so it gets a small spare buffer whose filled part is appended.
  output += Deflate({}, Z_BLOCK);
  std::array<Bytef, 64> spare{};
  stream_->next_out = spare.data();
  stream_->avail_out = static_cast<uInt>(spare.size());
  if (deflateParams(stream_.get(), Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib deflate params failed");
  }
  output.append(reinterpret_cast<const char*>(spare.data()), spare.size() - stream_->avail_out);
  compressing_ = false;
}

std::string TBinkPDeflater::Deflate(std::string_view input, int flush) {
  std::string output;
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream_->avail_in = static_cast<uInt>(input.size());
  int result = Z_OK;
  // Each round adds a Step of room and trims what deflate left unused. A full buffer means more
  // output may be pending, and a finish loops until the stream end is written.
  do {
    const size_t used = output.size();
    output.resize(used + Step);
    stream_->next_out = reinterpret_cast<Bytef*>(output.data() + used);
    stream_->avail_out = static_cast<uInt>(Step);
    result = deflate(stream_.get(), flush);
    output.resize(used + Step - stream_->avail_out);
  } while (stream_->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  return output;
}

TBinkPInflater::TBinkPInflater() : stream_(std::make_unique<z_stream_s>()) {
  if (inflateInit(stream_.get()) != Z_OK) throw std::runtime_error("zlib inflate init failed");
}

TBinkPInflater::~TBinkPInflater() { inflateEnd(stream_.get()); }

bool TBinkPInflater::Inflate(std::string_view input, int64_t limit, std::string& output) {
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream_->avail_in = static_cast<uInt>(input.size());
  const size_t start = output.size();
  while (stream_->avail_in > 0) {
    const size_t used = output.size();
    // Checked before each step, so the output grows at most one Step past the limit before false
    // comes back.
    if (static_cast<int64_t>(used - start) > limit) return false;
    output.resize(used + Step);
    stream_->next_out = reinterpret_cast<Bytef*>(output.data() + used);
    stream_->avail_out = static_cast<uInt>(Step);
    const int result = inflate(stream_.get(), Z_NO_FLUSH);
    output.resize(used + Step - stream_->avail_out);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) return false;
  }
  return static_cast<int64_t>(output.size() - start) <= limit;
}

bool BinkPCompressionPays(std::string_view firstBlock) {
  TBinkPDeflater trial;
  // The trial stream is finished, so zlib's header and trailer count against the block too.
  return Pays(firstBlock.size(), trial.Compress(firstBlock, true).size());
}

bool BinkPWorthCompressing(std::string_view name, int64_t bytes) {
  if (bytes < BinkPCompressMinBytes) return false;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  const std::string ext = AsciiLower(std::string(name.substr(dot + 1)));
  static const std::array<std::string_view, 7> days = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  // A three-letter extension starting with a weekday abbreviation, as in "mo0" or "we9", marks a
  // mail bundle.
  if (ext.size() == 3 && std::find(days.begin(), days.end(), ext.substr(0, 2)) != days.end()) return false;
  static const std::array<std::string_view, 12> packed = {"zip", "arj", "rar", "lzh", "lha", "gz",
                                                          "tgz", "bz2", "xz",  "7z",  "arc", "zst"};
  return std::find(packed.begin(), packed.end(), ext) == packed.end();
}
