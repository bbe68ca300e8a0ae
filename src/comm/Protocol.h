#pragma once
// The contract of every protocol core and the base they share.
//
// A protocol core is a state machine: it is fed received bytes and the
// time and produces bytes to send and events for its owner. It has no
// socket, thread or clock inside; TQLSession binds it to a device, tests
// feed it directly. Calls come from one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "comm/FileSystem.h"
#include "comm/QLTime.h"
#include "comm/QLTypes.h"

class TQLProtocolCore {
public:
  virtual ~TQLProtocolCore() = default;
  // The session begins (the device is connected).
  virtual void Start(TQLTime now) = 0;
  // Bytes from the remote, never empty.
  virtual void Receive(std::string_view bytes, TQLTime now) = 0;
  // The deadline has passed. Afterwards the deadline lies after `now`, or
  // there is none.
  virtual void Tick(TQLTime now) = 0;
  // The connection has ended; nothing more can be sent.
  virtual void Closed(TQLTime now) = 0;
  // When Tick is due next; none: only received bytes move the core.
  virtual std::optional<TQLTime> Deadline() const = 0;
  // The bytes to send produced since the last call.
  virtual std::string TakeOutput() = 0;
  // The core has nothing more to do in this session.
  virtual bool Finished() const = 0;
};

// A file as the events name it.
struct TQLFileInfo {
  std::string Name;
  int64_t Size = 0;
  TQLDateTime Date{};
  // A received file once it has its final name: where it is.
  std::string Stored{};
};

// A received file, complete under its part name (or its final one when the
// protocol gives no part name), that waits for its final name.
struct TQLReceivedFile {
  TQLFileInfo File;
  std::string Directory, LocalName, PartName;
};

struct TQLProgress {
  std::string FileName;
  int64_t FileSize = 0;
  int64_t StartPosition = 0;
  int64_t CurrentPosition = 0;
  int64_t Rate = 0;  // bytes per second
};

enum class TQLFileEvent : uint8_t {
  FileRemotelyRefused,
  FileSent,
  FileSend,
  GetUnknownFile,
  FileRemotelySkipped,
  FileLocallySkipped,
  FileTooLong,
  FileTooShort,
  FileReceive,
  FileReceived,
};

enum class TQLNotice : uint8_t {
  ProtocolBegin,
  ProtocolEnd,
  Cancelled,
  Aborted,
  RxResume,
  TxResume,
  SendBatchComplete,
  ReceiveBatchComplete,
};

// How much of a remote's self-description a session core keeps: the
// first addresses of its list, the first lines of its free text (M_NUL),
// each cut to a length. What is left out is counted and told once.
inline constexpr size_t MaxRemoteAddresses = 64;
inline constexpr size_t MaxRemoteTexts = 64;
inline constexpr size_t MaxRemoteTextBytes = 256;

enum class TQLCut : uint8_t {
  Addresses,    // addresses beyond the first MaxRemoteAddresses
  RemoteTexts,  // text lines beyond the first MaxRemoteTexts
};

// Keeps the first `count` items; how many were left out.
int64_t KeepFirst(std::vector<std::string>& items, size_t count);

// What a protocol tells and asks its owner, on the session's thread; the
// defaults do nothing (and accept an offered file under its own name).
class TQLProtocolEvents {
public:
  virtual ~TQLProtocolEvents() = default;
  virtual void Notice(TQLNotice /*notice*/) {}
  virtual void FileEvent(TQLFileEvent /*event*/, const TQLFileInfo& /*file*/) {}
  virtual void RxProgress(const TQLProgress& /*progress*/) {}
  virtual void TxProgress(const TQLProgress& /*progress*/) {}
  virtual void ProtocolError(TQLProtocolError /*error*/) {}
  virtual void ProtocolState(TQLProtocolState /*state*/) {}
  virtual void FileSystemError(TQLPFSError /*error*/) {}
  virtual void Debug(std::string_view /*text*/) {}
  // Data the remote sent to one of its devices (Hydra's DEVDATA, such as
  // "MSG" for a chat line), once per packet.
  virtual void DeviceData(std::string_view /*device*/, std::string_view /*data*/) {}
  // Remote input left out to keep the session bounded: once per kind and
  // session, with the number of items left out.
  virtual void InputCut(TQLCut /*what*/, int64_t /*count*/) {}
  // An offered file: the local name to store it under (the offered one at
  // first) and the answer.
  virtual void RxFile(std::string& /*localName*/, TQLAccept& /*accept*/) {}
  // The next file to send: its path (empty: no more) and the name to tell
  // the remote (empty: the path's file name).
  virtual void TxFile(std::string& /*path*/, std::string& /*alias*/) {}
};

// Bounds on what a remote may put on the disk in one session; zero: no
// bound. An offered file that would cross one is refused before any byte
// is written (the remote keeps it) and the owner is told why.
struct TQLRxLimits {
  int64_t MaxFileSize = 0;       // the announced size of one file
  int64_t FreeSpaceReserve = 0;  // free space left on the destination's file system
  int64_t MaxSessionBytes = 0;   // all files accepted in the session
  int64_t MaxSessionFiles = 0;   // files accepted in the session, empty ones too
};

// What a session accepted of offered files so far: the bytes, counted from
// where each resumed, and the files.
struct TQLRxAccepted {
  int64_t Bytes = 0;
  int64_t Files = 0;
};

// The base of the protocol cores: their output buffer and the file-level
// operations every protocol needs, which open files through the owner's
// file system and tell the owner through its events. Received files are
// stored under the destination directory with their name reduced to one
// safe file name component; opening one is tried a bounded number of
// times, then the file is skipped for this session. A protocol that gives
// a part name keeps the bytes under it until the file is complete, then
// moves them to the local name, or to a new one when that name exists or
// is one the program keeps for itself in an inbound (IsReservedInboundName),
// so a received file never replaces another nor takes the import's place.
// Part names carry the owner's part key (the authenticated remote), so one
// remote's part is never resumed for another. Final names keep their extension: a long name is
// cut before its extension and its collision suffix.
class TQLProtocol : public TQLProtocolCore {
public:
  static constexpr int MaxRxOpenAttempts = 3;

  TQLProtocol(TQLFileSystem& files, TQLProtocolEvents& events) : files_(files), events_(events) {}

  std::string TakeOutput() override;
  bool Active() const { return active_; }
  // A non-empty directory ends in "/".
  void SetDestinationPath(std::string path);
  const std::string& DestinationPath() const { return destinationPath_; }
  // Where the file being received is stored; once received, where it is.
  std::string RxPath() const;
  // Part files of this session belong to `key` (the remote that proved
  // itself, as the owner names it; empty: none).
  void SetPartKey(std::string key) { partKey_ = std::move(key); }
  // `acceptedBefore`: what an earlier core (a second batch) or an
  // earlier limit of this session already accepted.
  void SetRxLimits(const TQLRxLimits& limits, TQLRxAccepted acceptedBefore = {});
  // What this session accepted so far, `acceptedBefore` included.
  const TQLRxAccepted& RxAccepted() const { return rxAccepted_; }

protected:
  void Send(std::string_view bytes) { output_.append(bytes); }
  TQLProtocolEvents& Events() { return events_; }

  void ProtocolBegin();
  // Closes both files.
  void ProtocolEnd();

  // An offered file: asks the owner, opens it (an existing file to resume
  // at its end; with `partName` that part file) and returns the answer for
  // the remote. accNow comes only with an open stream.
  TQLAccept BeginRxFile(const TQLFileInfo& offered, TQLTime now, std::string partName = {});
  // The part file of an offered file: its safe name, size, time and the
  // part key, so a broken session resumes only the same file from the
  // same remote.
  std::string PartFileName(const std::string& name, int64_t size, int64_t time) const;
  // The received file is complete: closed, dated, put on the disk, moved
  // from its part file, reported. False when it could not get a final name:
  // it stays a part (reported as qlfeNoFinalName) and the core must not
  // acknowledge it, so the remote keeps the file.
  [[nodiscard]] bool FileReceived();
  // The received file is complete: closed and dated; it waits in `files`
  // for NameReceivedFiles, while the next file may already arrive.
  void HoldReceivedFile(std::vector<TQLReceivedFile>& files);
  // Gives the held files their final names as FileReceived does, with one
  // sync of all their bytes and one of their directory's names for the
  // whole group; each entry then holds its final name, or its part name
  // when it got none. Whether each got its final name.
  std::vector<bool> NameReceivedFiles(std::vector<TQLReceivedFile>& files);
  // The next file to send; false when there is none (also when it cannot
  // be opened, which is reported). A path the owner names again in the
  // same session is passed over: the remote would see the same offer.
  bool NextTxFile(TQLTime now);
  // Installs a send stream the protocol obtained itself.
  void SetTxFileInfo(std::unique_ptr<TQLStream> stream, const TQLFileInfo& file, int64_t position, TQLTime now);
  void RxProgress(int64_t position, TQLTime now);
  void TxProgress(int64_t position, TQLTime now);
  void SetRxStartPosition(int64_t position);
  void SetTxStartPosition(int64_t position);
  void CloseRxStream() { rx_.Stream.reset(); }
  void CloseTxStream() { tx_.Stream.reset(); }
  std::unique_ptr<TQLStream> ReleaseTxStream() { return std::move(tx_.Stream); }

  TQLStream* RxStream() const { return rx_.Stream.get(); }
  TQLStream* TxStream() const { return tx_.Stream.get(); }
  const TQLFileInfo& RxFile() const { return rx_.File; }  // as offered
  const TQLFileInfo& TxFile() const { return tx_.File; }  // named by its alias
  const std::string& TxPath() const { return txPath_; }

private:
  // One direction's file, its stream, where its transfer started and is.
  struct TTransfer {
    TQLFileInfo File;
    std::unique_ptr<TQLStream> Stream;
    int64_t StartPosition = 0;
    int64_t Position = -1;
    TQLTime StartTime{};
  };
  // The progress to report when `position` moved; none when it did not.
  static std::optional<TQLProgress> Advance(TTransfer& transfer, int64_t position, TQLTime now);
  void SetStartPosition(TTransfer& transfer, int64_t position, TQLNotice resume);
  TQLAccept OpenRxStream();
  // The limit the open offered file crosses, if any.
  std::optional<TQLPFSError> CrossedLimit() const;
  // Moves the completed part file to the local name, or the first free
  // "name_N.ext" beside it; false when no name could be given.
  bool MovePartFile(TQLReceivedFile& file);

  TQLFileSystem& files_;
  TQLProtocolEvents& events_;
  std::string output_;
  bool active_ = false;
  std::string destinationPath_;
  TTransfer rx_, tx_;
  std::string rxLocalName_;
  std::string rxPartName_;
  std::string partKey_;
  TQLRxLimits limits_;
  TQLRxAccepted rxAccepted_;
  std::string txPath_;
  std::set<std::string> txPathsGiven_;  // this session
};
