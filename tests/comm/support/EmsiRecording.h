#pragma once
// What EMSI tests need beyond the shared protocol support: an owner that
// records the handshake's steps and the EMSI events too, and keeps every
// debug line, and the EMSI_DAT packets found in sent bytes.
#include <string>
#include <vector>

#include "comm/Emsi.h"
#include "comm/support/RecordingEvents.h"

class TEmsiRecording : public TRecordingEventsOf<TQLEmsiEvents> {
public:
  std::vector<std::string> Debugs;
  std::vector<TQLEmsiStep> Steps;
  std::vector<TEmsiData> Remote;

  void HandshakeStep(TQLEmsiStep step) override { Steps.push_back(step); }
  void RemoteData(const TEmsiData& data) override {
    Remote.push_back(data);
    Lines.push_back("RemoteData");
  }
  void ProtocolChosen(TEmsiProtocol protocol) override {
    Lines.push_back("ProtocolChosen " + std::to_string(static_cast<int>(protocol)));
  }
  void Error(std::string_view text) override { Lines.push_back("EmsiError " + std::string(text)); }
  void Debug(std::string_view text) override { Debugs.emplace_back(text); }
};

// The EMSI_DAT packets in `bytes`, read back.
inline std::vector<TEmsiData> EmsiDatsIn(const std::string& bytes) {
  std::vector<TEmsiData> found;
  for (size_t at = bytes.find("**EMSI_DAT"); at != std::string::npos; at = bytes.find("**EMSI_DAT", at + 1)) {
    TEmsiData data;
    size_t used = 0;
    std::string reason;
    if (ReadEmsiDat(std::string_view(bytes).substr(at + 10), data, used, reason) == TEmsiDatCheck::Good) {
      found.push_back(data);
    }
  }
  return found;
}

// How often `text` occurs in `bytes`.
inline size_t Occurrences(const std::string& bytes, const std::string& text) {
  size_t count = 0;
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
  return count;
}
