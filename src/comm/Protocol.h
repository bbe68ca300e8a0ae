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
  // An offered file: the local name to store it under (the offered one at
  // first) and the answer.
  virtual void RxFile(std::string& /*localName*/, TQLAccept& /*accept*/) {}
  // The next file to send: its path (empty: no more) and the name to tell
  // the remote (empty: the path's file name).
  virtual void TxFile(std::string& /*path*/, std::string& /*alias*/) {}
};

// The base of the protocol cores: their output buffer and the file-level
// operations every protocol needs, which open files through the owner's
// file system and tell the owner through its events. Received files are
// stored under the destination directory with their name reduced to one
// safe file name component; opening one is tried a bounded number of
// times, then the file is skipped for this session. A protocol that gives
// a part name keeps the bytes under it until the file is complete, then
// moves them to the local name, or to a new one when that name exists, so
// a received file never replaces another.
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
  // The part file of an offered file: its safe name, size and time, so a
  // broken session resumes only the same file.
  static std::string PartFileName(const std::string& name, int64_t size, int64_t time);
  // The received file is complete: closed, dated, moved from its part
  // file (on a failed move it stays there), reported.
  void FileReceived();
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
  // Moves the completed part file to the local name, or the first free
  // "name_N.ext" beside it.
  void MovePartFile();

  TQLFileSystem& files_;
  TQLProtocolEvents& events_;
  std::string output_;
  bool active_ = false;
  std::string destinationPath_;
  TTransfer rx_, tx_;
  std::string rxLocalName_;
  std::string rxPartName_;
  std::string txPath_;
  std::set<std::string> txPathsGiven_;  // this session
};
