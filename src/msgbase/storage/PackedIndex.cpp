/*
 * Reads and writes the index file: a header with magic and record count, then fixed-size records
 * cut into pieces of RecordsPerPiece, each piece turned into chunks on its own. Parsing checks the
 * count against what the file could hold, reads the counted records, then keeps any whole records
 * after them as Uncounted. Encoding runs serially, splits a large index at a piece boundary over
 * two threads, or, in TIndexEncoder, follows a producer that reports records as they become ready.
 */
#include "msgbase/storage/PackedIndex.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "core/AtomicFile.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/Lzrw1kh.h"

namespace {
// As many whole records as fit in Lzrw1khMaxSource bytes.
constexpr size_t RecordsPerPiece = Lzrw1khMaxSource / MailHeaderSize;
// The smallest chunk (length word and one byte) yields at most one piece.
constexpr size_t MinChunkSize = 3;
}  // namespace

int32_t PackedIndexCount(std::span<const uint8_t> header) {
  if (header.size() < PackedIndexHeaderSize) throw EAreaFormat("Index file: shorter than its header");
  if (std::memcmp(header.data(), PackedIndexMagic, 4) != 0) throw EAreaFormat("Index file: wrong magic");
  return static_cast<int32_t>(GetLE32(header.data() + PackedIndexCountOffset));
}

TPackedIndex ParsePackedIndex(std::span<const uint8_t> file) {
  int32_t count = PackedIndexCount(file);
  // A chunk takes at least three bytes and yields at most one piece, so a damaged count cannot
  // make reserve ask for more than the file could hold; e.g. 30 bytes after the header allow 11
  // pieces. PackedIndexCount already rejected a file shorter than the header, so the subtraction
  // cannot wrap.
  uint64_t maxRecords = ((file.size() - PackedIndexHeaderSize) / MinChunkSize + 1) * RecordsPerPiece;
  if (count < 0 || static_cast<uint64_t>(count) > maxRecords)
    throw EAreaFormat("Index file: record count " + std::to_string(count) + " does not fit the file");
  TPackedIndex index;
  index.Records.reserve(static_cast<size_t>(count));
  TChunkReader chunks(file.subspan(PackedIndexHeaderSize), "Index file");
  uint8_t record[MailHeaderSize];
  for (int32_t i = 0; i < count; ++i) {
    chunks.Read(record);
    index.Records.push_back(LoadMailHeader(record));
  }
  index.DataEnd = PackedIndexHeaderSize + chunks.Consumed();
  // DataEnd is where the counted records end; ExactEnd tells whether that is also the end of a
  // chunk.
  index.ExactEnd = chunks.AtChunkEnd();
  try {
    // Reading goes on inside a chunk or while bytes remain; a record cut off ends it through the
    // catch, and the records read so far stay.
    while (!chunks.AtChunkEnd() || PackedIndexHeaderSize + chunks.Consumed() < file.size()) {
      chunks.Read(record);
      index.Uncounted.push_back(LoadMailHeader(record));
    }
  } catch (const EAreaFormat&) {
    // What is left holds no further whole record.
  }
  return index;
}

TPackedIndex ReadPackedIndex(const std::filesystem::path& file) {
  return ParsePackedIndex(TAreaFile(file, TAreaFile::TMode::Read).ReadAll());
}

namespace {
// Pieces are compressed independently, so parts of whole pieces can be
// encoded apart and joined.
void EncodePieces(std::span<const TMailHeader> records, std::vector<uint8_t>& out) {
  std::vector<uint8_t> piece;
  for (size_t first = 0; first < records.size(); first += RecordsPerPiece) {
    size_t n = std::min(RecordsPerPiece, records.size() - first);
    piece.resize(n * MailHeaderSize);
    for (size_t i = 0; i < n; ++i) StoreMailHeader(records[first + i], piece.data() + i * MailHeaderSize);
    AppendChunks(piece, out);
  }
}

// Below this many records a second thread costs more than it saves.
constexpr size_t ParallelFrom = 16 * RecordsPerPiece;
}  // namespace

std::vector<uint8_t> EncodePackedIndex(std::span<const TMailHeader> records) {
  std::vector<uint8_t> out(PackedIndexHeaderSize);
  std::memcpy(out.data(), PackedIndexMagic, 4);
  PutLE32(out.data() + PackedIndexCountOffset, static_cast<uint32_t>(records.size()));
  if (records.size() < ParallelFrom || std::thread::hardware_concurrency() < 2) {
    EncodePieces(records, out);
    return out;
  }
  // The second half on a thread of its own: compaction and every full save
  // of a large area wait for this encoding.
  const size_t half = (records.size() / RecordsPerPiece / 2) * RecordsPerPiece;
  // Should the first half throw, this future's destructor still waits for the thread, so the
  // records it reads stay alive.
  std::future<std::vector<uint8_t>> second = std::async(std::launch::async, [records, half] {
    std::vector<uint8_t> part;
    EncodePieces(records.subspan(half), part);
    return part;
  });
  EncodePieces(records.first(half), out);
  // get rethrows an exception thrown on the second thread.
  const std::vector<uint8_t> rest = second.get();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

uint64_t WritePackedIndex(const std::filesystem::path& file, const std::filesystem::path& temp,
                          std::span<const TMailHeader> records) {
  const std::vector<uint8_t> bytes = EncodePackedIndex(records);
  WritePackedIndexBytes(file, temp, bytes);
  return bytes.size();
}

void WritePackedIndexBytes(const std::filesystem::path& file, const std::filesystem::path& temp,
                           std::span<const uint8_t> bytes) {
  TAtomicFile out(file, temp);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

TIndexEncoder::TIndexEncoder(std::span<const TMailHeader> records)
    : records_(records), out_(PackedIndexHeaderSize) {
  std::memcpy(out_.data(), PackedIndexMagic, 4);
  PutLE32(out_.data() + PackedIndexCountOffset, static_cast<uint32_t>(records.size()));
  // The thread encodes each piece once Ready reports all its records; Finish reports the rest,
  // joins and returns the bytes.
  thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

TIndexEncoder::~TIndexEncoder() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  // Wakes the thread if it waits for records.
  ready_.store(SIZE_MAX, std::memory_order_release);
  ready_.notify_one();
  thread_.join();
}

void TIndexEncoder::Ready(size_t count) {
  // The thread is woken only when a piece boundary is crossed or all records are ready: with R
  // records per piece, going from 2R-1 to 2R notifies, from 2R to 2R+1 does not.
  const size_t before = ready_.exchange(count, std::memory_order_acq_rel);
  // The thread waits only for whole pieces and for the end.
  if (count / RecordsPerPiece != before / RecordsPerPiece || count == records_.size()) ready_.notify_one();
}

std::vector<uint8_t> TIndexEncoder::Finish() {
  Ready(records_.size());
  thread_.join();
  if (error_) std::rethrow_exception(error_);
  // After the join no thread writes out_ any more.
  return std::move(out_);
}

void TIndexEncoder::Run(const std::stop_token& stop) {
  try {
    for (size_t first = 0; first < records_.size(); first += RecordsPerPiece) {
      const size_t end = std::min(first + RecordsPerPiece, records_.size());
      // A wake may come with a count still short of this piece's end, so the count is read again
      // before encoding.
      for (size_t seen = ready_.load(std::memory_order_acquire); seen < end;
           seen = ready_.load(std::memory_order_acquire))
        ready_.wait(seen, std::memory_order_acquire);
      if (stop.stop_requested()) return;
      EncodePieces(records_.subspan(first, end - first), out_);
    }
  } catch (...) {
    // Kept for Finish to rethrow; the destructor drops it.
    error_ = std::current_exception();
  }
}

void AppendIndexRecord(const TMailHeader& record, std::vector<uint8_t>& out) {
  // One record as a piece of its own, in the chunk form EncodePieces writes.
  uint8_t bytes[MailHeaderSize];
  StoreMailHeader(record, bytes);
  AppendChunks(bytes, out);
}
