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

void TChunkReader::NextChunk() {
  if (data_.size() - pos_ < 2) throw EAreaFormat(what_ + ": the chunks end before all data is read");
  size_t length = GetLE16(data_.data() + pos_);
  if (length == 0 || length > Lzrw1khMaxChunk) throw EAreaFormat(what_ + ": chunk length out of range");
  if (data_.size() - pos_ - 2 < length) throw EAreaFormat(what_ + ": chunk cut off");
  try {
    filled_ = Lzrw1khDecompress(data_.subspan(pos_ + 2, length), buffer_);
  } catch (const ELzrw1KHData& e) {
    throw EAreaFormat(what_ + ": " + e.what());
  }
  next_ = 0;
  pos_ += 2 + length;
}
