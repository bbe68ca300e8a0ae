#pragma once
// Makes a telnet connection an 8-bit clean byte stream (RFC 854, 855).
// Outgoing: every 0xFF (IAC) is doubled. Incoming: IAC IAC gives one 0xFF;
// commands and subnegotiations are removed, also when they are split over
// chunks. Options: the remote may enable binary transmission, echo and
// suppress go-ahead, and we enable binary transmission and suppress
// go-ahead on our side when asked; every other option is refused (DONT,
// WONT). A request is answered once: asking for a state the option is
// already in gets no answer, so two sides never loop.
#include <array>
#include <cstdint>

#include "comm/Filter.h"

class TQLTelnetBinaryFilter : public TQLCustomFilter {
public:
  void Reset() override;
  std::string Encode(std::string_view data) override;
  std::string Decode(std::string_view data, std::string& reply) override;

private:
  enum class TState : uint8_t { Data, Command, Will, Wont, Do, Dont, Sub, SubCommand };
  void Negotiate(TState verb, uint8_t option, std::string& reply);

  TState state_ = TState::Data;
  std::array<bool, 256> remoteEnabled_{};
  std::array<bool, 256> localEnabled_{};
};
