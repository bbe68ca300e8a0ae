#pragma once
// The base of every device that carries bytes to and from a remote system.
// It owns the connection state machine (ChangeState is the one transition
// primitive, its handlers run under the device's re-entrant lock), the two
// bounded channels between the device's own threads and the session (bytes
// to send, raw bytes received), the optional filter, the data triggers and
// the device log. Bytes received while the device was connected reach the
// session, in order, also when the connection ended right after them.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "comm/Channel.h"
#include "comm/DataTriggers.h"
#include "comm/DeviceLog.h"
#include "comm/Filter.h"
#include "comm/QLTypes.h"

// What a device tells its owner. Raised on whatever thread caused it, state
// changes with the device's lock held; the default does nothing.
class TQLDeviceEvents {
public:
  virtual ~TQLDeviceEvents() = default;
  virtual void DeviceEvent(TQLDeviceEvent /*event*/) {}
  virtual void TriggerData(int /*handle*/, std::string_view /*bytes*/, bool& /*transmitMore*/) {}
  virtual void DataAvail(std::string_view /*bytes*/) {}
};

class TQLDevice {
public:
  TQLDevice() = default;
  virtual ~TQLDevice() = default;
  TQLDevice(const TQLDevice&) = delete;
  TQLDevice& operator=(const TQLDevice&) = delete;

  // Set while the device is idle; both must outlive the device. No
  // events: they go nowhere; no filter: bytes pass unchanged. Setting the
  // events waits for an event being delivered (the last one of a connection
  // may still be on its way when the state already reads idle), so the
  // receiver taken off may go away at once.
  void SetEvents(TQLDeviceEvents* events) {
    std::lock_guard lock(eventsMutex_);
    events_ = events;
  }
  void SetFilter(TQLCustomFilter* filter) { filter_ = filter; }
  TQLDeviceLog& Log() { return log_; }
  // Used by the session thread only.
  TQLDataTriggers& DataTriggers() { return dataTriggers_; }

  TQLDeviceState State() const { return state_; }
  // The remote as the owner gave it, and a text naming it for messages.
  virtual std::string Remote() const = 0;
  virtual void SetRemote(std::string_view remote) = 0;
  virtual std::string Description() const = 0;

  void Connect();
  void Disconnect() { ChangeState(TQLDeviceState::Disconnecting); }
  // Idle → Connecting (also when Connected is requested); Connecting →
  // Idle, Connected or Cancelling; Connected → Disconnecting (when Idle or
  // Disconnecting is requested); Disconnecting and Cancelling → Idle. Any
  // other request changes nothing.
  void ChangeState(TQLDeviceState requested);

  // Queue bytes to send as one chunk, waiting while the send channel is
  // full: SendRaw as they are, SendBuffer through the filter. −1 (nothing
  // queued) unless the device is connected and there are bytes, or when
  // the connection ends or `stop` is requested while waiting; else 0.
  int SendRaw(std::string_view bytes, std::stop_token stop = {});
  int SendBuffer(std::string_view bytes, std::stop_token stop = {});
  // The session's send side, which never waits: bytes for the remote
  // through the filter, then queued as one chunk when the send channel
  // has room (Full: nothing queued, try again), Failed as SendRaw's −1.
  enum class TSend : uint8_t { Queued, Full, Failed };
  std::string Encode(std::string_view bytes) { return filter_ ? filter_->Encode(bytes) : std::string(bytes); }
  TSend TrySendRaw(std::string_view bytes);
  // Waits until the send channel has room, until `until` or `stop`.
  void WaitForRoom(std::stop_token stop, TQLTime until) { txChannel_.WaitForRoom(stop, until); }

  // The session's receive side: waits for received bytes (until `deadline`,
  // none: no limit, or `stop`) and runs them through the receive pipeline;
  // Data with the non-empty bytes for the session, or why there are none.
  TQLChannel::TGet Receive(std::string& bytes, std::stop_token stop, std::optional<TQLTime> deadline);
  // The receive pipeline for one raw chunk: filter (its answer is sent at
  // once), log, data triggers, DataAvail; returns the bytes for the session.
  std::string DataReceived(std::string_view raw);

protected:
  // Starts the connection on entering Connecting; reports the outcome
  // through ChangeState (Connected, or Idle with its reason first).
  virtual void DoConnect() = 0;
  // Hangs up on entering Disconnecting or Cancelling and ends in Idle.
  virtual void DoDisconnect() = 0;
  // Called by Connect without the lock while the device is idle: the
  // place to end what the last connection left (threads, handles).
  virtual void ReleaseConnection() {}

  void Raise(TQLDeviceEvent event);
  std::recursive_mutex& StateLock() { return stateMutex_; }

  TQLChannel txChannel_;  // bytes to send
  TQLChannel rxChannel_;  // raw bytes received

private:
  void Enter(TQLDeviceState old, TQLDeviceState now);
  TSend Queue(std::string_view bytes, bool wait, std::stop_token stop);

  std::recursive_mutex stateMutex_;
  std::atomic<TQLDeviceState> state_{TQLDeviceState::Idle};
  std::recursive_mutex eventsMutex_;  // held while an event is delivered
  TQLDeviceEvents* events_ = nullptr;
  TQLCustomFilter* filter_ = nullptr;
  TQLDataTriggers dataTriggers_;
  TQLDeviceLog log_;
};
