#pragma once
// The index file of an area (".PackedIndex"): the magic "HBPI", the record
// count N (little-endian, signed 32-bit), then chunks whose bytes are the N
// 256-byte message headers in index order. Appends add one chunk per record
// at the end and then raise N in place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "msgbase/model/MailHeader.h"

inline constexpr uint8_t PackedIndexMagic[4] = {'H', 'B', 'P', 'I'};
inline constexpr size_t PackedIndexHeaderSize = 8;
inline constexpr size_t PackedIndexCountOffset = 4;

struct TPackedIndex {
  std::vector<TMailHeader> Records;
  // Offset just past the last chunk the records need. Anything after it is
  // left over from an append that never completed.
  uint64_t DataEnd = PackedIndexHeaderSize;
  // That chunk ends exactly with the last record, so appended chunks may
  // follow at DataEnd.
  bool ExactEnd = true;
  // Whole records that follow the counted ones, up to the first chunk that
  // is cut off or damaged: left by an append that stopped before it raised
  // the count, or by a count damaged elsewhere.
  std::vector<TMailHeader> Uncounted;
};

// Parses the bytes of a whole index file. Throws EAreaFormat when the magic
// is wrong, the count does not fit the file, or the chunks end early or are
// damaged.
TPackedIndex ParsePackedIndex(std::span<const uint8_t> file);
// Reads and parses an index file (EIoError when it cannot be read).
TPackedIndex ReadPackedIndex(const std::filesystem::path& file);
// Just the record count of the header (EAreaFormat when it is no index file).
int32_t PackedIndexCount(std::span<const uint8_t> header);

// The whole content of an index file holding `records`, compressed in pieces
// of 32768 bytes.
std::vector<uint8_t> EncodePackedIndex(std::span<const TMailHeader> records);
// Replaces `file` atomically by an index of `records`, written first to `temp`;
// returns the size of the new file.
uint64_t WritePackedIndex(const std::filesystem::path& file, const std::filesystem::path& temp,
                      std::span<const TMailHeader> records);
// The same for an index already encoded.
void WritePackedIndexBytes(const std::filesystem::path& file, const std::filesystem::path& temp,
                           std::span<const uint8_t> bytes);

// Encodes an index on a thread of its own while the caller is still
// completing its records in order, so that the encoding overlaps the
// caller's work (compaction learns each record's new place while it copies
// the bodies). The result equals EncodePackedIndex of the completed records.
class TIndexEncoder {
public:
  // `records` must outlive the encoder. A record may change until a call of
  // Ready covers it, and must not change after that.
  explicit TIndexEncoder(std::span<const TMailHeader> records);
  // Stops an unfinished encoding between two pieces and waits for the thread.
  ~TIndexEncoder();
  TIndexEncoder(const TIndexEncoder&) = delete;
  TIndexEncoder& operator=(const TIndexEncoder&) = delete;

  // Records [0, count) are final.
  void Ready(size_t count);
  // Marks every record final and returns the whole index file's content;
  // rethrows what stopped the thread. Call once.
  std::vector<uint8_t> Finish();

private:
  void Run(const std::stop_token& stop);

  std::span<const TMailHeader> records_;
  std::atomic<size_t> ready_{0};
  std::vector<uint8_t> out_;
  std::exception_ptr error_;
  std::jthread thread_;
};

// One record as one chunk, the form an append adds.
void AppendIndexRecord(const TMailHeader& record, std::vector<uint8_t>& out);
