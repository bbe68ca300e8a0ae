#pragma once
// The modem device: a call placed by a Hayes-compatible modem on a serial
// line. Connecting opens and locks the line, runs the AT dialogue
// (TQLModemDialer) on a connector thread and reports its result: CONNECT
// makes the device Connected (Rate tells the line speed), BUSY raises Busy,
// NO ANSWER / NO CARRIER / silence NoAnswer, NO DIALTONE and a line that
// cannot be opened or a modem that does not answer DeviceUnavailable,
// ERROR to the dial command InvalidRemote; all but CONNECT end in Idle.
// Connected, a reader thread fills the receive channel and watches the
// carrier (DCD, once it was seen; the line's hang-up where there is no
// DCD); a writer thread drains the send channel, each chunk within the
// write time limit. A write error or a lost carrier ends the call as lost.
// Hanging up runs on a disconnector thread: it ends the other threads,
// drops DTR, says ATH (after the "+++" escape where DTR cannot be
// dropped) and closes the line, all within the hang-up time limit; then
// the device is Idle. An exception on any of its threads is logged and
// ends the call; the device always comes back to Idle.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "comm/Device.h"
#include "comm/ModemDialer.h"
#include "comm/SerialLine.h"
#include "comm/WakeFd.h"

class TQLModem : public TQLDevice {
public:
  TQLModem() = default;
  // Cancels or hangs up a running call first and waits for the hang-up.
  ~TQLModem() override;

  // The number as dialled.
  std::string Remote() const override { return remote_; }
  void SetRemote(std::string_view remote) override { remote_ = std::string(remote); }
  std::string Description() const override { return remote_; }

  // Set while idle: the serial line's path, the AT settings, where UUCP
  // lock files go (empty: none).
  void SetLine(std::string path) { path_ = std::move(path); }
  const std::string& Line() const { return path_; }
  void SetSettings(const TQLModemSettings& settings) { settings_ = settings; }
  void SetLockDirectory(std::string directory) { lockDirectory_ = std::move(directory); }
  // The rate of the last CONNECT; 0 before one.
  int Rate() const { return rate_; }
  // The modem's words that ended the last dialling, or why the line could
  // not be used.
  std::string Outcome() const;

protected:
  void DoConnect() override;
  void DoDisconnect() override;
  void ReleaseConnection() override;

private:
  void Dial(uint64_t generation);
  void ReadThread(uint64_t generation);
  void WriteThread(std::stop_token stop, uint64_t generation);
  // `online`: the modem is in data mode (the call was connected).
  void Hangup(bool online);
  // Under the lock: a state change for the call `generation`, unless the
  // device has ended it meanwhile; `event` is raised first.
  void Report(uint64_t generation, TQLDeviceState state, std::optional<TQLDeviceEvent> event = std::nullopt);
  // Inside a catch block of the thread `thread`: logs the exception and
  // reports the call lost.
  void Broken(uint64_t generation, const char* thread);
  void SetOutcome(std::string text);

  std::string remote_;
  std::string path_;
  std::string lockDirectory_ = "/var/lock";
  TQLModemSettings settings_;
  std::atomic<int> rate_{0};
  mutable std::mutex outcomeMutex_;
  std::string outcome_;

  uint64_t generation_ = 0;  // guarded by the state lock
  TQLSerialLine line_;
  TWakeFd wake_;  // signalled when the call ends
  std::jthread connector_, reader_, writer_, disconnector_;
};
