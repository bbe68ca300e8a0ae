#pragma once
// The compressed data frames of BinkP (FTS-1029, "GZ"): one zlib stream
// per file, from the offered offset to its end. The deflater compresses
// only while it pays: once a stretch of input stops shrinking, the rest of
// the stream carries the bytes stored, still one valid zlib stream. The
// inflater never makes more than it is allowed to, so a small frame cannot
// grow without bound.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

class TBinkPDeflater {
public:
  TBinkPDeflater();
  ~TBinkPDeflater();
  TBinkPDeflater(const TBinkPDeflater&) = delete;
  TBinkPDeflater& operator=(const TBinkPDeflater&) = delete;
  // Compressed bytes of `input`; with `finish` the end of the stream too.
  std::string Compress(std::string_view input, bool finish);
  // Whether the stream still compresses (false once it stores the rest).
  bool Compressing() const { return compressing_; }

private:
  std::string Deflate(std::string_view input, int flush);
  void StoreWhenNotPaying(std::string& output);

  std::unique_ptr<z_stream_s> stream_;
  bool compressing_ = true;
  uint64_t stretchIn_ = 0;   // total input where the current stretch began
  uint64_t stretchOut_ = 0;  // total output there
};

class TBinkPInflater {
public:
  TBinkPInflater();
  ~TBinkPInflater();
  TBinkPInflater(const TBinkPInflater&) = delete;
  TBinkPInflater& operator=(const TBinkPInflater&) = delete;
  // Appends what `input` decompresses to, at most `limit` bytes, to
  // `output`; false on a corrupt stream or when more would come out.
  bool Inflate(std::string_view input, int64_t limit, std::string& output);

private:
  std::unique_ptr<z_stream_s> stream_;
};

// Files smaller than this go uncompressed: a zlib stream would not pay.
inline constexpr int64_t BinkPCompressMinBytes = 512;
// Compression pays when the output is at most this share (in percent) of
// the input: a first block or a later stretch that shrinks less goes plain.
inline constexpr uint64_t BinkPCompressPaysPercent = 90;
// Whether the first block of a file shrinks enough to send the file GZ.
bool BinkPCompressionPays(std::string_view firstBlock);
// Whether `bytes` of a file of this name are worth compressing: not fewer
// than BinkPCompressMinBytes, not an archive, a mail bundle or another
// already compressed format.
bool BinkPWorthCompressing(std::string_view name, int64_t bytes);
