/*
 * Filters a telnet byte stream with a state machine kept between Decode calls, so an IAC sequence
 * split over two chunks is still recognized. Decode passes each option verb and its option byte to
 * Negotiate. Negotiate appends any answer to the caller's reply buffer and records, per option,
 * whether the remote side (WILL/WONT) or the local side (DO/DONT) is enabled. Reset returns to
 * plain data with every option off.
 */
#include "comm/TelnetFilter.h"

namespace {

constexpr uint8_t SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255;
constexpr uint8_t OptBinary = 0, OptEcho = 1, OptSuppressGoAhead = 3;

bool RemoteMayEnable(uint8_t option) {
  return option == OptBinary || option == OptEcho || option == OptSuppressGoAhead;
}

bool WeEnable(uint8_t option) { return option == OptBinary || option == OptSuppressGoAhead; }

void Answer(std::string& reply, uint8_t verb, uint8_t option) {
  reply += static_cast<char>(IAC);
  reply += static_cast<char>(verb);
  reply += static_cast<char>(option);
}

}  // namespace

void TQLTelnetBinaryFilter::Reset() {
  state_ = TState::Data;
  remoteEnabled_.fill(false);
  localEnabled_.fill(false);
}

std::string TQLTelnetBinaryFilter::Encode(std::string_view data) {
  std::string out;
  out.reserve(data.size() + 8);
  for (char c : data) {
    out += c;
    // Doubling makes "A\xFF" go out as "A\xFF\xFF"; the extra 8 reserved bytes cover a few
    // doublings before the string grows.
    if (static_cast<uint8_t>(c) == IAC) out += c;
  }
  return out;
}

std::string TQLTelnetBinaryFilter::Decode(std::string_view data, std::string& reply) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case TState::Data:
        if (b == IAC) {
          state_ = TState::Command;
        } else {
          out += c;
        }
        break;
      case TState::Command:
        switch (b) {
          case IAC: out += c; state_ = TState::Data; break;
          case WILL: state_ = TState::Will; break;
          case WONT: state_ = TState::Wont; break;
          case DO: state_ = TState::Do; break;
          case DONT: state_ = TState::Dont; break;
          case SB: state_ = TState::Sub; break;
          default: state_ = TState::Data; break;  // NOP, GA, AYT ...: no option byte follows
        }
        break;
      case TState::Sub:
        // Inside a subnegotiation every byte is dropped; only IAC SE ends it, and IAC followed by
        // any other byte goes back to dropping.
        if (b == IAC) state_ = TState::SubCommand;
        break;
      case TState::SubCommand:
        state_ = b == SE ? TState::Data : TState::Sub;
        break;
      default:
        // Only the four option verb states reach here, and this byte is the option they name.
        Negotiate(state_, b, reply);
        state_ = TState::Data;
        break;
    }
  }
  return out;
}

void TQLTelnetBinaryFilter::Negotiate(TState verb, uint8_t option, std::string& reply) {
  bool remoteSide = verb == TState::Will || verb == TState::Wont;
  bool on = verb == TState::Will || verb == TState::Do;
  auto& enabled = remoteSide ? remoteEnabled_ : localEnabled_;
  uint8_t agree = remoteSide ? DO : WILL;
  uint8_t refuse = remoteSide ? DONT : WONT;
  // A disallowed enable is refused every time it is asked, with no state change; for example
  // remote WILL 24 gets IAC DONT 24. Disable requests are never refused here.
  if (on && !(remoteSide ? RemoteMayEnable(option) : WeEnable(option))) return Answer(reply, refuse, option);
  // A second DO 3 after the first one (which set localEnabled_[3] and answered WILL 3) gets no
  // answer at all.
  if (enabled[option] == on) return;  // already so: no answer, no loop
  enabled[option] = on;
  Answer(reply, on ? agree : refuse, option);
}
