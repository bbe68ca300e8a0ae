#pragma once
// TNodelistLookup: the read-only reader of the compiled index, shared by
// the windows and the mailer. It answers by record position (0 ..
// Count()-1, in address order) and finds addresses by binary search,
// reading one record per probe and each text with one read, so a lookup
// costs a few system calls and no memory.
//
// Every read is checked: a position out of range, or an offset beyond a
// data file, answers "not listed" (empty texts, type 127) and never reads
// outside a file. Open() takes the whole current set of the index
// directory or nothing: an index whose files are missing or of
// inconsistent sizes holds 0 entries.
//
// Users that need stable positions over several calls bracket them with
// BeginUse/EndUse; an Open() asked for meanwhile is done by the last
// EndUse. The files stay open until then, even when the compiler has made
// a new set current in the meantime.
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/FidoAddr.h"
#include "nodelist/IndexFiles.h"

class TNodelistLookup {
public:
  TNodelistLookup() = default;
  ~TNodelistLookup();
  TNodelistLookup(const TNodelistLookup&) = delete;
  TNodelistLookup& operator=(const TNodelistLookup&) = delete;

  // Makes `dir` absolute with a trailing separator, and opens the index
  // when it is another directory than before. Returns the directory.
  std::filesystem::path SetIndexDirectory(const std::filesystem::path& dir);
  const std::filesystem::path& IndexDirectory() const { return dir_; }

  // (Re)opens the current set; while the reader is in use only remembers
  // to do so at the last EndUse. True when the index is open and valid.
  bool Open();
  // Closes all files; false (nothing closed) while in use.
  bool Close();
  void BeginUse();
  void EndUse();

  int Count() const { return count_; }
  // The position of the record with exactly `addr`, or -1.
  int FindAddress(TFidoAddr addr) const;
  TFidoAddr AddressAt(int pos) const;
  std::string NameAt(int pos) const;
  std::string SysopAt(int pos) const;
  std::string LocationAt(int pos) const;
  std::string MiscAt(int pos) const;  // phone, speed and flags
  int TypeAt(int pos) const;          // 127 for a position out of range
  // The raw data offset of a record's text of `kind`; 127 out of range.
  uint32_t OffsetAt(int pos, TTextKind kind) const;

  // The text at `rank` (0 .. Count()-1) of a kind's sorted order, with its
  // data offset (empty text, offset 127 out of range).
  std::string TextByRank(TTextKind kind, int rank, uint32_t* offset = nullptr) const;

private:
  struct TRecord {
    TFidoAddr Addr;
    std::array<uint32_t, 4> Offsets{};
    uint32_t Type = 0;
  };
  bool ReadRecord(int pos, TRecord& record) const;
  std::string ReadText(TTextKind kind, uint32_t offset) const;
  std::string TextAt(int pos, TTextKind kind) const;
  void CloseFiles();
  bool OpenFiles();

  std::filesystem::path dir_;
  int addresses_ = -1;
  std::array<int, 4> indexes_{-1, -1, -1, -1};
  std::array<int, 4> data_{-1, -1, -1, -1};
  int count_ = 0;
  std::mutex mutex_;  // guards the open state, the busy counter and the pending flag
  int busy_ = 0;
  bool pending_ = false;
};
