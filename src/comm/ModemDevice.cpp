/*
 * Runs a modem call over a serial line on worker threads. DoConnect bumps the generation and
 * starts a connector thread that opens the line and drives TQLModemDialer. On CONNECT, that thread
 * starts a reader feeding the receive channel and a writer draining the send channel. DoDisconnect
 * bumps the generation again and starts a disconnector thread that joins the others and hangs up.
 * Each thread reports through Report with the generation it was started for, so results from a
 * call the device has already ended are dropped.
 */
#include "comm/ModemDevice.h"

#include <chrono>
#include <utility>

#include "core/ExceptionText.h"
#include "core/Log.h"

namespace {

using S = TQLDeviceState;
using TIo = TQLSerialLine::TIo;
using namespace std::chrono_literals;

TQLTime Now() { return std::chrono::steady_clock::now(); }

// How often the reader looks at the carrier while the line is quiet.
constexpr auto CarrierCheck = 200ms;
// How long DTR stays low for the modem to notice.
constexpr auto DtrLow = 500ms;

// Each sleep lasts at most 10 seconds, whatever the deadline.
void SleepUntil(TQLTime until) { std::this_thread::sleep_until(std::min(until, Now() + 10s)); }

// NO DIALTONE and a modem that refused the init string or stayed silent fall to DeviceUnavailable.
TQLDeviceEvent EventOf(TQLDialResult result) {
  switch (result) {
    case TQLDialResult::Busy: return TQLDeviceEvent::Busy;
    case TQLDialResult::NoAnswer: return TQLDeviceEvent::NoAnswer;
    case TQLDialResult::Error: return TQLDeviceEvent::InvalidRemote;
    default: return TQLDeviceEvent::DeviceUnavailable;
  }
}

}  // namespace

// The state changes are made under the state lock; ReleaseConnection then joins whichever threads
// exist.
TQLModem::~TQLModem() {
  {
    std::lock_guard lock(StateLock());
    if (State() == S::Connecting) ChangeState(S::Cancelling);
    if (State() == S::Connected) ChangeState(S::Disconnecting);
  }
  ReleaseConnection();
}

std::string TQLModem::Outcome() const {
  std::lock_guard lock(outcomeMutex_);
  return outcome_;
}

void TQLModem::SetOutcome(std::string text) {
  std::lock_guard lock(outcomeMutex_);
  outcome_ = std::move(text);
}

void TQLModem::DoConnect() {
  // Threads of an earlier call keep their old number, so Report ignores them from here on.
  ++generation_;
  rate_ = 0;
  SetOutcome({});
  wake_.Reset();
  connector_ = std::jthread([this, generation = generation_] {
    try {
      Dial(generation);
    } catch (...) {
      Broken(generation, "connector");
    }
  });
}

void TQLModem::Dial(uint64_t generation) {
  line_.SetLockDirectory(lockDirectory_);
  if (std::string failure = line_.Open(path_, settings_.LineSpeed); !failure.empty()) {
    SetOutcome(failure);
    Report(generation, S::Idle, TQLDeviceEvent::DeviceUnavailable);
    return;
  }
  TQLModemDialer dialer(settings_, remote_);
  dialer.Start(Now());
  std::string bytes;
  while (dialer.Result() == TQLDialResult::Pending) {
    TIo io = TIo::Done;
    if (std::string command = dialer.TakeOutput(); !command.empty()) {
      // Drops the CR that each command ends with.
      Log().Log("MODM " + command.substr(0, command.size() - 1));
      io = line_.Write(command, wake_.Fd(), Now() + settings_.CommandTimeout);
    }
    // The wait for the modem's answer starts only after the command has gone out completely, and
    // lasts until the deadline of the dialer's current step.
    if (io == TIo::Done) io = line_.Read(bytes, wake_.Fd(), dialer.Deadline());
    if (io == TIo::Woken) return;  // cancelled: the disconnector hangs up
    if (io != TIo::Done) {
      SetOutcome(path_ + " stopped answering");
      line_.Close();
      Report(generation, S::Idle, TQLDeviceEvent::DeviceUnavailable);
      return;
    }
    // Tick after Receive lets a timed-out step end the loop even when nothing arrived.
    dialer.Receive(bytes, Now());
    dialer.Tick(Now());
  }
  const std::string said = dialer.ResultLine().empty() ? "no result from the modem in time" : dialer.ResultLine();
  SetOutcome(said);
  Log().Log("MODM " + said);
  if (dialer.Result() != TQLDialResult::Connected) {
    line_.Close();
    Report(generation, S::Idle, EventOf(dialer.Result()));
    return;
  }
  rate_ = dialer.Rate();
  std::lock_guard lock(StateLock());
  // This is checked under the lock, so a call ended while dialling never starts its threads or
  // turns Connected.
  if (generation != generation_) return;
  // Bytes that came with the CONNECT line enter the receive channel before the reader starts, so
  // they stay ahead of later data.
  if (const std::string data = dialer.TakeData(); !data.empty()) rxChannel_.Put(data);
  reader_ = std::jthread([this, generation] {
    try {
      ReadThread(generation);
    } catch (...) {
      Broken(generation, "reader");
    }
  });
  writer_ = std::jthread([this, generation](std::stop_token stop) {
    try {
      WriteThread(stop, generation);
    } catch (...) {
      Broken(generation, "writer");
    }
  });
  ChangeState(S::Connected);
  Raise(TQLDeviceEvent::Ready);
}

void TQLModem::ReadThread(uint64_t generation) {
  bool carrierSeen = false;
  std::string bytes;
  for (;;) {
    // The short deadline makes the loop look at the carrier at least every 200 ms on a quiet line.
    const TIo io = line_.Read(bytes, wake_.Fd(), Now() + CarrierCheck);
    if (io == TIo::Woken) return;
    if (io == TIo::Failed) break;
    // A refused Put ends the reader without a report.
    if (!bytes.empty() && !rxChannel_.Put(bytes)) return;
    const std::optional<bool> carrier = line_.Carrier();
    if (carrier && *carrier) carrierSeen = true;
    // A missing DCD reading never ends the call. A low DCD counts only after DCD was once seen
    // high.
    if (carrier && !*carrier && carrierSeen) break;
  }
  Log().Log("MODM carrier lost");
  Report(generation, S::Idle, TQLDeviceEvent::ConnectionLost);
}

void TQLModem::WriteThread(std::stop_token stop, uint64_t generation) {
  std::string chunk;
  // The loop ends when Get returns anything but data, for example once Hangup requests the stop.
  while (txChannel_.Get(chunk, stop) == TQLChannel::TGet::Data) {
    const TIo io = line_.Write(chunk, wake_.Fd(), Now() + settings_.WriteTimeout);
    if (io == TIo::Done) continue;
    if (io == TIo::Woken) return;
    LogError("Modem device: writing to " + path_ + (io == TIo::TimedOut ? " timed out" : " failed"));
    Log().Log("MODM write failed");
    Report(generation, S::Idle, TQLDeviceEvent::ConnectionLost);
    return;
  }
}

void TQLModem::Report(uint64_t generation, TQLDeviceState state, std::optional<TQLDeviceEvent> event) {
  std::lock_guard lock(StateLock());
  if (generation != generation_) return;
  if (event) Raise(*event);
  ChangeState(state);
}

void TQLModem::Broken(uint64_t generation, const char* thread) {
  LogError(std::string("Modem device: the ") + thread + " thread failed: " + CurrentExceptionText());
  // Whatever Report throws is caught here, since an exception leaving a std::jthread's function
  // calls std::terminate.
  try {
    Report(generation, S::Idle, TQLDeviceEvent::ConnectionLost);
  } catch (...) {
    LogError("Modem device: reporting the lost call failed: " + CurrentExceptionText());
  }
}

void TQLModem::DoDisconnect() {
  ++generation_;
  // Disconnecting means the call had connected. Otherwise dialling is being cancelled and the
  // queued output is discarded.
  const bool online = State() == S::Disconnecting;
  if (!online) txChannel_.Clear();
  disconnector_ = std::jthread([this, online] {
    try {
      Hangup(online);
    } catch (...) {
      LogError("Modem device: hanging up failed: " + CurrentExceptionText());
      wake_.Signal();
    }
    line_.Close();
    try {
      // The line is closed before Idle is announced.
      ChangeState(S::Idle);
    } catch (...) {
      LogError("Modem device: ending the call failed: " + CurrentExceptionText());
    }
  });
}

void TQLModem::Hangup(bool online) {
  const TQLTime deadline = Now() + settings_.HangupTimeout;
  // What is queued goes out first, within half the time.
  while (writer_.joinable() && !txChannel_.IsEmpty() && Now() < deadline - settings_.HangupTimeout / 2)
    std::this_thread::sleep_for(10ms);
  // The signal comes first, so blocked reads and writes return Woken and the joins below do not
  // wait out their deadlines.
  wake_.Signal();
  writer_.request_stop();
  for (std::jthread* thread : {&connector_, &reader_, &writer_}) {
    if (thread->joinable()) thread->join();
  }
  // The line is closed already when dialling failed before this point.
  if (!line_.IsOpen()) return;
  Log().Log("MODM hang-up");
  if (line_.SetDtr(false)) {
    SleepUntil(std::min(deadline, Now() + DtrLow));
    line_.SetDtr(true);
  } else if (online) {
    SleepUntil(std::min(deadline, Now() + settings_.EscapeGuard));
    line_.Write("+++", -1, deadline);
    SleepUntil(std::min(deadline, Now() + settings_.EscapeGuard));
  } else {
    line_.Write("\r", -1, deadline);  // any character ends the dialling
  }
  line_.Flush();
  if (line_.Write("ATH0\r", -1, deadline) != TIo::Done) return;
  TQLModemLines lines;
  std::string bytes;
  // Reading stops when the modem confirms, the deadline passes, or a read returns no bytes.
  while (Now() < deadline && line_.Read(bytes, -1, deadline) == TIo::Done && !bytes.empty()) {
    std::string_view rest = bytes;
    while (std::optional<std::string> said = lines.Next(rest)) {
      if (said->starts_with("OK") || said->starts_with("NO CARRIER")) return;
    }
  }
}

// Assigning an empty std::jthread requests a stop and joins, so the disconnector finishes its
// hang-up before the other threads are joined and the line is closed.
void TQLModem::ReleaseConnection() {
  wake_.Signal();
  disconnector_ = {};
  connector_ = {};
  reader_ = {};
  writer_ = {};
  line_.Close();
}
