#pragma once
// What BinkP tests need beyond the shared protocol support: an owner that
// records the BinkP events too, a password list, the frames a remote sends
// and a readable list of the frames a core sent.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comm/BinkP.h"
#include "comm/support/RecordingEvents.h"

class TBinkPRecording : public TRecordingEventsOf<TQLBinkPEvents> {
public:
  std::vector<std::string> Debugs;
  std::vector<std::string> Nuls;
  void Nul(std::string_view text) override { Nuls.emplace_back(text); }
  void Error(std::string_view text) override { Lines.push_back("BinkPError " + std::string(text)); }
  void SessionEstablished(std::string_view text) override { Lines.push_back("Established " + std::string(text)); }
  void RemoteAddresses(const std::vector<std::string>& addresses) override {
    Lines.push_back("Remote " + std::to_string(addresses.size()));
  }
  void Debug(std::string_view text) override { Debugs.emplace_back(text); }
};

class TPasswordList : public TQLSessionPasswords {
public:
  std::map<std::string, std::string> Passwords;
  std::set<std::string> CramOnly;
  std::optional<std::string> PasswordFor(const std::string& address) const override {
    auto it = Passwords.find(address);
    return it == Passwords.end() ? std::nullopt : std::optional(it->second);
  }
  bool RequiresCram(const std::string& address) const override { return CramOnly.count(address) != 0; }
  // The owner's word on callers that logged in, and who asked.
  std::string Refusal;
  mutable std::vector<std::string> Admitted;
  std::string Admit(const std::vector<std::string>& addresses, bool /*secure*/) const override {
    Admitted.push_back(addresses.empty() ? std::string() : addresses.front());
    return Refusal;
  }
};

inline std::string Cmd(TBinkPCommand command, std::string_view argument = {}) {
  return EncodeBinkPCommand(command, argument);
}

// The frames in `bytes`: "M_FILE a 5 0 0", "DATA 5".
inline std::vector<std::string> FramesOf(const std::string& bytes) {
  TBinkPFrameParser parser;
  parser.Feed(bytes);
  std::vector<std::string> frames;
  bool malformed = false;
  while (auto frame = parser.Next(malformed)) {
    frames.push_back(frame->IsCommand ? BinkPCommandName(frame->Number()) + " " + std::string(frame->Argument())
                                      : "DATA " + std::to_string(frame->Body.size()));
  }
  return frames;
}

// The frames of `bytes` whose text begins with `prefix`.
inline std::vector<std::string> FramesStarting(const std::string& bytes, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& frame : FramesOf(bytes)) {
    if (frame.starts_with(prefix)) found.push_back(frame);
  }
  return found;
}
