#pragma once
// Hydra, as a protocol core: one batch in which both sides send and
// receive at once. Start says START and INIT; the owner's files go out
// one after the other while the remote's arrive; the batch ends when both
// have said their end of batch, with the END exchange. Received names are
// reduced to one safe file name component and kept under a part name
// until complete, so a received file never replaces another, and data
// beyond the announced size is refused. Every position from the remote is
// checked against the file: one outside it ends that file with an error,
// never as sent. Files of 2 GiB or more are refused (the protocol's
// positions are 32 bits). Every wait for the remote is bounded by the
// options' time-outs and retries; a silent remote ends the batch with a
// clear error. A received file that cannot get its final name is never
// acknowledged: the batch is aborted before its EOFACK, so the sender
// keeps it. A session runs a second batch, in which this side sends
// nothing, with a new core fed first with the bytes the first one left.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/HydraFrames.h"
#include "comm/Protocol.h"

// Why a batch ended.
enum class TQLHydraEnd : uint8_t {
  Running,
  Completed,  // both ends of batch said, END exchanged
  TimedOut,   // the remote did not answer, or fell silent
  Cancelled,  // by the remote's abort
  Failed,     // too many damaged packets or repeated requests
  Aborted,    // cancelled locally, or the connection ended first
};

struct TQLHydraOptions {
  // The wait for an answer to START.
  std::chrono::seconds StartTimeout{5};
  // The wait for an answer to FINFO, to EOF, for the transmit window to
  // open, and for data after a resend request; half of it on retries and
  // for INIT and END.
  std::chrono::seconds Timeout{17};
  // Once this side's batch is out: how often an IDLE keeps the line alive
  // while the remote still sends.
  std::chrono::seconds IdleInterval{20};
  // How often a wait is repeated before the batch ends.
  int Retries = 10;
};

class TQLHydra : public TQLProtocol {
public:
  // The largest file the 32-bit positions can carry.
  static constexpr int64_t MaxFileSize = (int64_t{1} << 31) - 1;

  TQLHydra(TQLFileSystem& files, TQLProtocolEvents& events);

  void SetOptions(const TQLHydraOptions& options) { options_ = options; }
  // Hydra treats both sides alike; the owner may say which side called.
  void SetOriginator(bool originator) { originator_ = originator; }
  bool Originator() const { return originator_; }
  // false: the second batch of a session, in which this side offers
  // nothing (the owner is not asked for files) and receives what the
  // remote still has.
  void SetSendFiles(bool send) { sendFiles_ = send; }
  // Ends the batch at once: the remote gets the abort sequence.
  void Cancel();

  TQLHydraEnd End() const { return end_; }
  // The error that ended the batch.
  const std::string& EndText() const { return endText_; }
  // Bytes received after the batch ended (they belong to what follows on
  // the connection, e.g. the next batch's core), taken once.
  std::string TakeUnused();

  void Start(TQLTime now) override;
  void Receive(std::string_view bytes, TQLTime now) override;
  void Tick(TQLTime now) override;
  void Closed(TQLTime now) override;
  std::optional<TQLTime> Deadline() const override;
  bool Finished() const override { return end_ != TQLHydraEnd::Running; }

private:
  // The transmit side: says START and waits for the remote's; says INIT
  // and waits for INITACK; waits for the remote's INIT; offers a file (or
  // the end of batch) and waits for FINFOACK; sends data, or waits for the
  // window to open; says EOF and waits for EOFACK; with the batch out,
  // waits for the remote's; says END and waits for the remote's.
  enum class TTx : uint8_t {
    Done,
    Start,
    WaitStart,
    Init,
    WaitInitAck,
    WaitRemoteInit,
    FileInfo,
    WaitFileInfoAck,
    Data,
    WaitWindow,
    Eof,
    WaitEofAck,
    WaitRemoteBatch,
    End,
    WaitEnd
  };
  // The receive side: waits for INIT, for a FINFO, takes a file's data;
  // done after the remote's end of batch.
  enum class TRx : uint8_t { Done, WaitInit, WaitFileInfo, Data };

  void Packet(const THPacket& packet);
  void SendPacket(THType type, std::string_view payload = {});
  // Runs the transmit side's steps that need no answer.
  void Run();
  void TxTimeout();
  void StartTimer(std::chrono::seconds limit);
  void RetryTimer();

  // Transmit side.
  void TakeInit(std::string_view payload);
  void NextFile();
  bool NextSendable();
  void FileInfoAck(int64_t position);
  void Pump();
  void SendBlock();
  void Reposition(std::string_view payload);
  // The file in hand ends unsent: EOF with position -2 follows.
  void EndFileUnsent(std::string text, TQLPFSError error);
  void EofAck();

  // Receive side.
  void FileInfo(std::string_view payload);
  int64_t Offered(std::string_view payload);
  void Data(std::string_view payload);
  void Eof(int64_t position);
  // The file being received is given up: the remote is asked to skip it.
  void Refuse(std::string text);
  // Data or EOF not where the file stands: a resend request, bounded.
  void Misplaced(int64_t position, const char* what, bool reposition);
  void AskPosition(int64_t blockLength);
  void RxTimeout();

  void Abort(TQLHydraEnd why, std::string text);
  void Finish(TQLHydraEnd why, std::string text);

  TQLHydraOptions options_;
  bool originator_ = true;
  bool sendFiles_ = true;
  TQLHydraEnd end_ = TQLHydraEnd::Running;
  std::string endText_;
  std::string unused_;
  THParser parser_;
  TQLTime now_{};
  std::string prefix_;  // sent before every packet, as the remote asked

  TTx tx_ = TTx::Start;
  uint32_t txOptions_ = 0;
  std::optional<TQLTime> txTimer_;
  int txRetries_ = 0;
  bool heard_ = false;  // a packet came since the last IDLE
  bool batchEndOffered_ = false;
  int64_t txPosition_ = 0;
  int64_t eofPosition_ = 0;
  int64_t blockLength_ = 0, goodBytes_ = 0, growThreshold_ = 0;
  int64_t txWindow_ = 0, lastAck_ = 0;
  int32_t lastSync_ = 0;

  TRx rx_ = TRx::WaitInit;
  std::optional<TQLTime> rxTimer_;  // runs while a resend request is under way
  int rxRetries_ = 0;
  int64_t rxPosition_ = 0, rxSize_ = 0, rxLastData_ = 0, rxBlock_ = 512;
  int64_t rxWindow_ = 0;
  int32_t rxSync_ = 0;
  std::optional<int32_t> lastDevData_;
};
