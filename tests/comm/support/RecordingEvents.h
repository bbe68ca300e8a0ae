#pragma once
// A protocol owner for tests: records every event as one line of text
// ("FileReceive a 5", "Error qlpeTimeOut") and answers the questions from
// what the test set: the files to send, a renaming or an answer for
// offered files. A protocol with more events records them in a subclass
// of TRecordingEventsOf its own event class.
#include <deque>
#include <string>
#include <vector>

#include "comm/Protocol.h"

template <class TEvents = TQLProtocolEvents>
class TRecordingEventsOf : public TEvents {
public:
  std::vector<std::string> Lines;
  std::deque<std::string> ToSend;            // paths, in order
  TQLAccept Answer = TQLAccept::accNow;      // for every offered file
  std::string RenameTo;                      // non-empty: the local name of offered files

  void Notice(TQLNotice notice) override {
    static const char* const names[] = {"ProtocolBegin", "ProtocolEnd", "Cancelled", "Aborted",
                                        "RxResume", "TxResume", "SendBatchComplete", "ReceiveBatchComplete"};
    Lines.push_back(names[static_cast<int>(notice)]);
  }
  std::vector<std::string> Stored;  // where each received file went
  void FileEvent(TQLFileEvent event, const TQLFileInfo& file) override {
    static const char* const names[] = {"FileRemotelyRefused", "FileSent", "FileSend", "GetUnknownFile",
                                        "FileRemotelySkipped", "FileLocallySkipped", "FileTooLong",
                                        "FileTooShort", "FileReceive", "FileReceived"};
    Lines.push_back(std::string(names[static_cast<int>(event)]) + " " + file.Name + " " + std::to_string(file.Size));
    if (!file.Stored.empty()) Stored.push_back(file.Stored);
  }
  void RxProgress(const TQLProgress& p) override { Lines.push_back(Progress("RxProgress", p)); }
  void TxProgress(const TQLProgress& p) override { Lines.push_back(Progress("TxProgress", p)); }
  void ProtocolError(TQLProtocolError error) override {
    static const char* const names[] = {"qlpeInitFailed", "qlpeTimeOut", "qlpeDataCRCError",
                                        "qlpeControlCRCError", "qlpeTooManyErrors", "qlpeRemoteFileError"};
    Lines.push_back(std::string("Error ") + names[static_cast<int>(error)]);
  }
  void ProtocolState(TQLProtocolState state) override {
    Lines.push_back("State " + std::to_string(static_cast<int>(state)));
  }
  void FileSystemError(TQLPFSError error) override {
    static const char* const names[] = {"qlfeFileNotFound", "qlfeCouldNotCreate", "qlfeCouldNotReopen",
                                        "qlfeSeekError", "qlfeResumeError", "qlfeReadError", "qlfeWriteError",
                                        "qlfeTooBig",    "qlfeNoSpace",     "qlfeSessionFull", "qlfeTooManyFiles",
                                        "qlfeNoFinalName"};
    Lines.push_back(std::string("FSError ") + names[static_cast<int>(error)]);
  }
  void InputCut(TQLCut what, int64_t count) override {
    Lines.push_back(std::string(what == TQLCut::Addresses ? "Cut addresses " : "Cut texts ") + std::to_string(count));
  }
  void RxFile(std::string& localName, TQLAccept& accept) override {
    if (!RenameTo.empty()) localName = RenameTo;
    accept = Answer;
  }
  void TxFile(std::string& path, std::string& /*alias*/) override {
    if (ToSend.empty()) return;
    path = ToSend.front();
    ToSend.pop_front();
  }

  // The lines recorded so far that begin with `prefix`.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : Lines) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

private:
  static std::string Progress(const char* what, const TQLProgress& p) {
    return std::string(what) + " " + p.FileName + " " + std::to_string(p.CurrentPosition) + "/" +
           std::to_string(p.FileSize);
  }
};

using TRecordingEvents = TRecordingEventsOf<>;
