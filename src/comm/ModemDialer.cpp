/*
 * Turns the modem's replies into a dial result. TQLModemLines cuts the byte stream into bounded
 * lines. TQLModemDialer sends the init string, sends the dial command once OK arrives, and matches
 * each line against the result codes. After CONNECT it keeps the remaining bytes as data. Tick
 * applies the current step's deadline.
 */
#include "comm/ModemDialer.h"

#include <cctype>
#include <utility>

namespace {

bool Starts(const std::string& line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    // Only the modem's side is made upper case, so each word must be given in upper case.
    if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) return false;
  }
  return true;
}

// The rate of a CONNECT line ("CONNECT 33600/ARQ/V34"): Hayes modems say
// CONNECT alone at 300 bps.
int RateOf(const std::string& line) {
  int rate = 0;
  // Index 7 is just past "CONNECT". "CONNECT 33600/ARQ" gives 33600; "CONNECT" alone gives 300.
  size_t i = 7;
  while (i < line.size() && line[i] == ' ') ++i;
  // Digits stop being taken once the rate reaches 100000000, which keeps the int from overflowing.
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && rate < 100000000; ++i)
    rate = rate * 10 + (line[i] - '0');
  return rate > 0 ? rate : 300;
}

}  // namespace

std::optional<std::string> TQLModemLines::Next(std::string_view& bytes) {
  while (!bytes.empty()) {
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (c == '\r' || c == '\n') {
      cut_ = false;
      // The empty lines between CR and LF are skipped.
      if (!line_.empty()) return std::exchange(line_, {});
      continue;
    }
    if (cut_) continue;
    // A line longer than 80 characters keeps its first 80 and loses the rest up to its CR or LF.
    if (line_.size() == MaxLine) {
      cut_ = true;
      continue;
    }
    line_ += c;
  }
  return std::nullopt;
}

TQLModemDialer::TQLModemDialer(const TQLModemSettings& settings, std::string number)
    : settings_(settings), number_(std::move(number)) {}

void TQLModemDialer::Start(TQLTime now) {
  now_ = now;
  // With no init string, the dial command goes out at once.
  if (settings_.InitString.empty()) return Dial(now);
  output_ += settings_.InitString + "\r";
  deadline_ = now + settings_.CommandTimeout;
}

void TQLModemDialer::Dial(TQLTime now) {
  step_ = TStep::Dial;
  output_ += settings_.DialCommand + number_ + "\r";
  deadline_ = now + settings_.DialTimeout;
}

void TQLModemDialer::Receive(std::string_view bytes, TQLTime now) {
  now_ = now;
  while (step_ != TStep::Done) {
    std::optional<std::string> line = lines_.Next(bytes);
    if (!line) return;
    Line(*line);
  }
  // This runs once the dialogue is done, on later calls too. The LF is dropped only while no data
  // has been kept, so an LF in later data stays.
  if (data_.empty() && bytes.starts_with('\n')) bytes.remove_prefix(1);  // the CONNECT line's LF
  data_.append(bytes);
}

void TQLModemDialer::Line(const std::string& line) {
  // Starts matches only the beginning, case-insensitively, so an echoed "ATDT..." or "atdt..." is
  // skipped too.
  if (Starts(line, "AT") || Starts(line, "RING")) return;  // echo, or a call coming in
  if (step_ == TStep::Init) {
    // In the init step only OK and ERROR count; every other line is ignored.
    if (Starts(line, "OK")) return Dial(now_);
    if (Starts(line, "ERROR")) return Finish(TQLDialResult::NoModem, line);
    return;
  }
  if (Starts(line, "CONNECT")) {
    rate_ = RateOf(line);
    return Finish(TQLDialResult::Connected, line);
  }
  static constexpr std::pair<std::string_view, TQLDialResult> Codes[] = {
      {"BUSY", TQLDialResult::Busy},
      {"NO ANSWER", TQLDialResult::NoAnswer},
      {"NO CARRIER", TQLDialResult::NoAnswer},
      {"NO DIALTONE", TQLDialResult::NoDialtone},
      {"NO DIAL TONE", TQLDialResult::NoDialtone},
      {"ERROR", TQLDialResult::Error},
  };
  // A line that matches no code is ignored, and the dialogue waits for the next one.
  for (const auto& [word, result] : Codes) {
    if (Starts(line, word)) return Finish(result, line);
  }
}

void TQLModemDialer::Finish(TQLDialResult result, const std::string& line) {
  step_ = TStep::Done;
  result_ = result;
  resultLine_ = line;
}

void TQLModemDialer::Tick(TQLTime now) {
  now_ = now;
  if (step_ == TStep::Done || now < deadline_) return;
  // A timeout leaves ResultLine empty.
  Finish(step_ == TStep::Init ? TQLDialResult::NoModem : TQLDialResult::NoAnswer, {});
}

std::string TQLModemDialer::TakeOutput() { return std::exchange(output_, {}); }
