#pragma once
// ZModem in one direction per session, as a protocol core: the sender
// offers the owner's files one after the other, the receiver takes the
// remote's batch. ZedZap is the same protocol with data subpackets of up
// to 8 KB instead of 1 KB. The sender asks for crash recovery (ZCRESUM)
// and never for overwriting, so a receiver continues a file it has part
// of and keeps one it has whole. Received names are reduced to one safe
// file name component and kept under a part name until complete, so a
// received file never replaces another. Every position from the remote
// is checked against the file: one outside it ends that file with an
// error, never as sent, and data beyond the announced size is refused.
// Files of 2 GiB or more are refused (the protocol's positions are 32
// bits). Every wait for the remote is bounded by Timeout and Retries; a
// silent remote ends the session with a clear error. A received file that
// cannot get its final name is never confirmed: the receiver cancels the
// batch instead of the ZRINIT after its ZEOF, so the sender keeps it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/Protocol.h"
#include "comm/ZModemFrames.h"

enum class TQLZModemDirection : uint8_t { Send, Receive };

// Why a session ended.
enum class TQLZModemEnd : uint8_t {
  Running,
  Completed,  // the batch ended with ZFIN both ways
  TimedOut,
  Cancelled,  // by the remote's cancel sequence, ZABORT or ZFERR
  Failed,     // a local file could not be written or too many damaged frames
  Aborted,    // cancelled locally, or the connection ended first
};

struct TQLZModemOptions {
  bool ZedZap = false;
  // How long each request waits for its answer, and how often it is made.
  std::chrono::milliseconds Timeout{4000};
  int Retries = 10;
};

class TQLZModem : public TQLProtocol {
public:
  // The largest file the 32-bit positions can carry.
  static constexpr int64_t MaxFileSize = (int64_t{1} << 31) - 1;

  TQLZModem(TQLZModemDirection direction, TQLFileSystem& files, TQLProtocolEvents& events);

  void SetOptions(const TQLZModemOptions& options) { options_ = options; }
  // Ends the session at once: the remote gets the cancel sequence.
  void Cancel();

  TQLZModemEnd End() const { return end_; }
  // The error that ended the session.
  const std::string& EndText() const { return endText_; }

  void Start(TQLTime now) override;
  void Receive(std::string_view bytes, TQLTime now) override;
  void Tick(TQLTime now) override;
  void Closed(TQLTime now) override;
  std::optional<TQLTime> Deadline() const override;
  bool Finished() const override { return end_ != TQLZModemEnd::Running; }

private:
  // Sender: ZRQINIT sent; ZFILE sent; data going out; a block sent in
  // acknowledged mode; ZEOF sent; ZFIN sent. Receiver: ZRINIT sent (or a
  // file ended); ZRPOS sent, the file's data coming.
  enum class TState : uint8_t { WaitInit, WaitPosition, Data, WaitAck, WaitEof, WaitFin, WaitFile, FileData };

  void Frame(const TZFrame& frame, TQLTime now);
  void SenderHeader(const TZHeader& header, TQLTime now);
  void ReceiverHeader(const TZHeader& header);
  void ReceiverData(const TZFrame& frame, TQLTime now);

  // Sender.
  void NextFile(TQLTime now);
  void SendFileInfo();
  void StartData(uint32_t position, TQLTime now);
  void Pump(TQLTime now);
  size_t SendBlock(TQLTime now);
  // A position from the remote outside the file: the file ends unsent.
  bool CheckPosition(uint32_t position);
  void FileError(std::string text, TQLPFSError error);
  void EndBatch();

  // Receiver.
  void Offered(std::string_view info, TQLTime now);
  void Skip(std::string_view why);
  void Store(std::string_view data, TZEnd end, TQLTime now);
  void FileEnded(uint32_t position);
  void AskPosition();

  // Waits in `state` for the remote with a fresh retry count.
  void Await(TState state, TQLTime now);
  // Sends `request` and waits for its answer with a fresh retry count.
  void Request(TState state, std::string request, TQLTime now);
  // The answer did not come: the request again, or the end.
  void Repeat(TQLTime now);
  void SendHex(TZType type, uint32_t position);
  void SendHexFlags(TZType type, uint8_t zf0, uint8_t zf1 = 0);
  void Fail(TQLZModemEnd why, std::string text);
  void Finish(TQLZModemEnd why);

  TQLZModemDirection direction_;
  TQLZModemOptions options_;
  TQLZModemEnd end_ = TQLZModemEnd::Running;
  std::string endText_;
  TZParser parser_;
  TState state_ = TState::WaitInit;
  std::string request_;  // repeated when its answer does not come
  int tries_ = 0;
  int damaged_ = 0;  // damaged frames since the last good one
  TQLTime now_{}, waitUntil_{};
  TZType frameType_ = TZType::ZRQINIT;  // of the last header

  // The remote's capabilities (sender).
  bool crc32_ = false, streaming_ = false;
  TZEscape escape_;

  // The file in hand: where it stands; the sender's block length and the
  // blocks sent at it, the last position the receiver acknowledged.
  int64_t position_ = 0;
  size_t blockLength_ = 0;
  int blocksAtLength_ = 0;
  int64_t acknowledged_ = -1;
  int64_t blockStart_ = 0;
  // Receiver: the announced size (-1: none) and whether the data coming
  // continues at position_.
  int64_t rxSize_ = -1;
  bool inStep_ = false;
};
