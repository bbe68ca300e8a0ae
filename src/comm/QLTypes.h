#pragma once
// The communications library's shared enumerations and exceptions. The
// order of every enumeration is part of the event contract between the
// protocols and their owner.
#include <cstdint>
#include <string>

#include "core/Errors.h"

// Base of the library's exceptions. Protocol failures are not exceptions:
// they reach the owner through the protocol's events.
class EQLException : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// A bad trigger handle, a full trigger table or a pattern that cannot be
// matched; the table is unchanged by the failed call.
class ETrigger : public EQLException {
public:
  using EQLException::EQLException;
};

enum class TQLDeviceState : uint8_t { Idle, Connecting, Connected, Disconnecting, Cancelling };

// "Idle", "Connecting" ...: the words of the device log.
const char* DeviceStateText(TQLDeviceState state);

// What a device tells its owner besides data: its state changes and the
// reasons a connection could not be made.
enum class TQLDeviceEvent : uint8_t {
  Connecting,
  Connected,
  ConnectFailed,
  Disconnecting,
  Disconnected,
  Cancelling,
  Cancelled,
  InvalidRemote,
  DeviceUnavailable,
  Busy,
  NoAnswer,
  Ready,
  ConnectionLost,
};

enum class TQLPFSError : uint8_t {
  qlfeFileNotFound,
  qlfeCouldNotCreate,
  qlfeCouldNotReopen,
  qlfeSeekError,
  qlfeResumeError,
  qlfeReadError,
  qlfeWriteError,
  // An offered file refused before any byte was written: bigger than the
  // per-file maximum, more than the free space above the reserve, more
  // than the session may still receive, more files than it may receive.
  qlfeTooBig,
  qlfeNoSpace,
  qlfeSessionFull,
  qlfeTooManyFiles,
  // A received file could not be given a final name: it stays a part and
  // the remote is not told it arrived.
  qlfeNoFinalName,
};

enum class TQLProtocolError : uint8_t {
  qlpeInitFailed,
  qlpeTimeOut,
  qlpeDataCRCError,
  qlpeControlCRCError,
  qlpeTooManyErrors,
  qlpeRemoteFileError,
};

enum class TQLProtocolState : uint8_t {
  qlpsResend,
  qlpsRepos,
  qlpsRecvRefuse,
  qlpsInit,
  qlpsRemoteAbort,
  qlpsLocalAbort,
  qlpsRemoteCancel,
  qlpsRemoteContinueLater,
};

// The owner's answer to an offered file: receive it now, skip it for this
// session, or refuse it for good.
enum class TQLAccept : uint8_t { accNow, accLater, accNever };
