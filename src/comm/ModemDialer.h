#pragma once
// The AT dialogue with a Hayes-compatible modem up to the call's outcome,
// as a state machine fed the modem's bytes and the time: the init string
// (answered by OK), then the dial command with the number, then the result
// code. Every step has its own time limit. Lines the modem echoes and
// unsolicited ones (RING) are passed over; a line longer than the longest
// result code is cut, so a garbling line cannot grow a buffer. Nothing
// here touches a line: the owner writes TakeOutput and feeds what it read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/QLTime.h"

struct TQLModemSettings {
  // Sent first; an empty string skips it. The default turns echo off,
  // gives verbal extended result codes, makes DCD follow the carrier and
  // lets a dropped DTR hang up.
  std::string InitString = "ATE0V1Q0X4&C1&D2";
  std::string DialCommand = "ATDT";
  // The line's speed towards the modem (bits per second).
  int LineSpeed = 115200;
  std::chrono::milliseconds CommandTimeout{5000};  // OK to the init string
  std::chrono::milliseconds DialTimeout{90000};    // dial command to its result
  // Quiet time around the "+++" escape of a line that cannot drop DTR.
  std::chrono::milliseconds EscapeGuard{1100};
  // The whole hang-up, and a chunk's write while flow control holds it.
  std::chrono::milliseconds HangupTimeout{5000};
  std::chrono::milliseconds WriteTimeout{60000};
};

enum class TQLDialResult : uint8_t {
  Pending,
  Connected,
  Busy,
  NoAnswer,    // NO ANSWER, NO CARRIER, or no result in time
  NoDialtone,
  Error,       // ERROR to the dial command: the modem refused the number
  NoModem,     // the init string got ERROR or nothing in time
};

// One line of the modem's, without CR and LF; bounded.
class TQLModemLines {
public:
  static constexpr size_t MaxLine = 80;
  // Takes bytes from the front of `bytes` up to the end of the first
  // complete non-empty line and returns that line; none, with all bytes
  // taken, when no line is complete yet.
  std::optional<std::string> Next(std::string_view& bytes);

private:
  std::string line_;
  bool cut_ = false;
};

class TQLModemDialer {
public:
  // `number` is dialled as given (the dial string).
  TQLModemDialer(const TQLModemSettings& settings, std::string number);

  void Start(TQLTime now);
  void Receive(std::string_view bytes, TQLTime now);
  void Tick(TQLTime now);
  std::string TakeOutput();
  TQLTime Deadline() const { return deadline_; }

  TQLDialResult Result() const { return result_; }
  // The rate of CONNECT (300 when it names none); 0 before.
  int Rate() const { return rate_; }
  // The line that ended the dialogue, as the modem said it.
  const std::string& ResultLine() const { return resultLine_; }
  // Bytes that came after the CONNECT line: the remote's first data.
  std::string TakeData() { return std::move(data_); }

private:
  void Line(const std::string& line);
  void Finish(TQLDialResult result, const std::string& line);
  void Dial(TQLTime now);

  enum class TStep : uint8_t { Init, Dial, Done };
  TQLModemSettings settings_;
  std::string number_;
  TStep step_ = TStep::Init;
  TQLDialResult result_ = TQLDialResult::Pending;
  TQLTime deadline_{};
  TQLTime now_{};
  int rate_ = 0;
  std::string resultLine_, output_, data_;
  TQLModemLines lines_;
};
