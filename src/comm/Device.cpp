/*
 * ChangeState maps each request through NextState. Under the re-entrant state lock it logs the
 * step and runs Enter, which prepares the channels, raises the event and calls the subclass's
 * DoConnect or DoDisconnect; these may call ChangeState again on the same thread. Sending goes
 * through Queue into the send channel, and received chunks come out of the receive channel through
 * DataReceived.
 */
#include "comm/Device.h"

namespace {

using S = TQLDeviceState;

std::optional<S> NextState(S current, S requested) {
  switch (current) {
    case S::Idle:
      // A request for Connected from Idle still passes through Connecting, so DoConnect runs.
      if (requested == S::Connecting || requested == S::Connected) return S::Connecting;
      break;
    case S::Connecting:
      if (requested == S::Idle || requested == S::Connected || requested == S::Cancelling) return requested;
      break;
    case S::Connected:
      if (requested == S::Idle || requested == S::Disconnecting) return S::Disconnecting;
      break;
    case S::Disconnecting:
    case S::Cancelling:
      if (requested == S::Idle) return S::Idle;
      break;
  }
  return std::nullopt;
}

}  // namespace

void TQLDevice::Connect() {
  // Runs only from Idle and before ChangeState takes the state lock.
  if (state_ == S::Idle) ReleaseConnection();
  ChangeState(S::Connecting);
}

void TQLDevice::ChangeState(TQLDeviceState requested) {
  std::lock_guard lock(stateMutex_);
  S old = state_;
  std::optional<S> next = NextState(old, requested);
  if (!next) return;
  log_.Log(std::string("STAT ") + DeviceStateText(old) + "->" + DeviceStateText(*next));
  state_ = *next;
  Enter(old, *next);
}

void TQLDevice::Enter(TQLDeviceState old, TQLDeviceState now) {
  switch (now) {
    case S::Connecting:
      // Chunks left from an earlier connection are dropped before the channels reopen, so a new
      // session never sees them.
      txChannel_.Clear();
      rxChannel_.Clear();
      txChannel_.Open();
      rxChannel_.Open();
      if (filter_) filter_->Reset();
      Raise(TQLDeviceEvent::Connecting);
      DoConnect();
      break;
    case S::Connected:
      Raise(TQLDeviceEvent::Connected);
      if (filter_) SendRaw(filter_->InitSequence());
      break;
    case S::Disconnecting:
      Raise(TQLDeviceEvent::Disconnecting);
      // Close refuses new chunks but keeps the held ones, so the session can still take bytes
      // received before the hang-up.
      rxChannel_.Close();
      txChannel_.Close();
      DoDisconnect();
      break;
    case S::Cancelling:
      Raise(TQLDeviceEvent::Cancelling);
      DoDisconnect();
      break;
    case S::Idle:
      // The Idle event depends on the state left: Connecting gives ConnectFailed, Disconnecting
      // gives Disconnected and Cancelling gives Cancelled.
      if (old == S::Connecting) Raise(TQLDeviceEvent::ConnectFailed);
      if (old == S::Disconnecting) Raise(TQLDeviceEvent::Disconnected);
      if (old == S::Cancelling) Raise(TQLDeviceEvent::Cancelled);
      break;
  }
}

void TQLDevice::Raise(TQLDeviceEvent event) {
  std::lock_guard lock(eventsMutex_);
  if (events_) events_->DeviceEvent(event);
}

TQLDevice::TSend TQLDevice::Queue(std::string_view bytes, bool wait, std::stop_token stop) {
  if (state_ != S::Connected || bytes.empty()) return TSend::Failed;
  if (!txChannel_.PutPacket(std::string(bytes), wait, stop)) {
    // PutPacket fails both when the channel is full and not waiting, and when it is closed; an
    // open channel tells the full case apart.
    return !wait && txChannel_.IsOpen() ? TSend::Full : TSend::Failed;
  }
  if (log_.Logging()) {
    log_.Log("SEND " + std::to_string(bytes.size()) + " Bytes");
    log_.Dump(bytes);
  }
  return TSend::Queued;
}

int TQLDevice::SendRaw(std::string_view bytes, std::stop_token stop) {
  return Queue(bytes, true, stop) == TSend::Queued ? 0 : -1;
}

int TQLDevice::SendBuffer(std::string_view bytes, std::stop_token stop) {
  if (state_ != S::Connected || bytes.empty()) return -1;
  return SendRaw(Encode(bytes), stop);
}

TQLDevice::TSend TQLDevice::TrySendRaw(std::string_view bytes) { return Queue(bytes, false, {}); }

TQLChannel::TGet TQLDevice::Receive(std::string& bytes, std::stop_token stop, std::optional<TQLTime> deadline) {
  std::string raw;
  // Loops because the filter may consume a whole chunk, leaving no bytes for the session.
  for (;;) {
    TQLChannel::TGet got = rxChannel_.Get(raw, stop, deadline);
    if (got != TQLChannel::TGet::Data) return got;
    bytes = DataReceived(raw);
    if (!bytes.empty()) return got;
  }
}

std::string TQLDevice::DataReceived(std::string_view raw) {
  std::string reply;
  std::string output = filter_ ? filter_->Decode(raw, reply) : std::string(raw);
  if (!reply.empty()) SendRaw(reply);
  if (output.empty()) return output;
  if (log_.Logging()) {
    log_.Log("RECV " + std::to_string(output.size()) + " Bytes");
    log_.Dump(output);
  }
  std::lock_guard lock(eventsMutex_);
  // Triggers and DataAvail run with the events lock held, so SetEvents cannot take the receiver
  // away in the middle of a delivery.
  dataTriggers_.Scan(output, [this](int handle, std::string_view rest, bool& transmitMore) {
    if (events_) events_->TriggerData(handle, rest, transmitMore);
  });
  if (events_) events_->DataAvail(output);
  return output;
}
