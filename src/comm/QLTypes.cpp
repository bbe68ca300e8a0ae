#include "comm/QLTypes.h"

const char* DeviceStateText(TQLDeviceState state) {
  switch (state) {
    case TQLDeviceState::Idle: return "Idle";
    case TQLDeviceState::Connecting: return "Connecting";
    case TQLDeviceState::Connected: return "Connected";
    case TQLDeviceState::Disconnecting: return "Disconnecting";
    case TQLDeviceState::Cancelling: return "Cancelling";
  }
  return "?";
}
