#include "msgbase/storage/AreaChunks.h"

#include <algorithm>
#include <cstring>

#include "msgbase/storage/Lzrw1kh.h"

void AppendChunks(std::span<const uint8_t> source, std::vector<uint8_t>& out) {
  for (size_t pos = 0; pos < source.size(); pos += Lzrw1khMaxSource) {
    size_t lengthAt = out.size();
    out.resize(lengthAt + 2);
    Lzrw1khCompress(source.subspan(pos, std::min(Lzrw1khMaxSource, source.size() - pos)), out);
    PutLE16(out.data() + lengthAt, static_cast<uint16_t>(out.size() - lengthAt - 2));
  }
}

TChunkReader::TChunkReader(std::span<const uint8_t> data, std::string what)
    : data_(data), what_(std::move(what)), buffer_(Lzrw1khMaxSource) {}

void TChunkReader::Read(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    if (next_ == filled_) NextChunk();
    size_t n = std::min(out.size() - done, filled_ - next_);
    std::memcpy(out.data() + done, buffer_.data() + next_, n);
    next_ += n;
    done += n;
  }
}

size_t DecompressChunk(std::span<const uint8_t> data, size_t& pos, std::span<uint8_t> out, const std::string& what) {
  if (data.size() - pos < 2) throw EAreaFormat(what + ": the chunks end before all data is read");
  size_t length = GetLE16(data.data() + pos);
  if (length == 0 || length > Lzrw1khMaxChunk) throw EAreaFormat(what + ": chunk length out of range");
  if (data.size() - pos - 2 < length) throw EAreaFormat(what + ": chunk cut off");
  size_t produced;
  try {
    produced = Lzrw1khDecompress(data.subspan(pos + 2, length), out);
  } catch (const ELzrw1KHData& e) {
    throw EAreaFormat(what + ": " + e.what());
  }
  pos += 2 + length;
  return produced;
}

void TChunkReader::NextChunk() {
  filled_ = DecompressChunk(data_, pos_, buffer_, what_);
  next_ = 0;
}
