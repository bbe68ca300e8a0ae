#pragma once
// A toy protocol that exercises the core contract and the file operations
// the real protocols use, for the tests of the framework and its test
// support. Lines end in "\n". The sender says HELLO; the receiver READY.
// For each file the sender offers "FILE name size", the receiver answers
// "GO name" (then the bytes follow and it confirms "GOT name") or "SKIP
// name"; "EOB" ends the batch. Ten seconds without a byte from the remote
// end the session with a time-out.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

#include "comm/Protocol.h"

class TToyFileProtocol : public TQLProtocol {
public:
  enum class TRole { Sender, Receiver };
  static constexpr std::chrono::seconds Timeout{10};

  TToyFileProtocol(TRole role, TQLFileSystem& files, TQLProtocolEvents& events)
      : TQLProtocol(files, events), role_(role) {}

  void Start(TQLTime now) override {
    ProtocolBegin();
    heard_ = now;
    if (role_ == TRole::Sender) Send("HELLO\n");
  }
  void Receive(std::string_view bytes, TQLTime now) override {
    heard_ = now;
    input_ += bytes;
    while (!finished_ && Step(now)) {
    }
  }
  void Tick(TQLTime now) override {
    if (finished_ || now < heard_ + Timeout) return;
    Events().ProtocolError(TQLProtocolError::qlpeTimeOut);
    End();
  }
  void Closed(TQLTime) override {
    if (finished_) return;
    Events().Notice(TQLNotice::Aborted);
    End();
  }
  std::optional<TQLTime> Deadline() const override {
    if (finished_) return std::nullopt;
    return heard_ + Timeout;
  }
  bool Finished() const override { return finished_; }

private:
  // One step over the input; false when it needs more bytes.
  bool Step(TQLTime now) {
    if (remaining_ > 0) {
      if (input_.empty()) return false;
      size_t take = static_cast<size_t>(std::min<int64_t>(remaining_, static_cast<int64_t>(input_.size())));
      RxStream()->Write(std::string_view(input_).substr(0, take));
      input_.erase(0, take);
      remaining_ -= static_cast<int64_t>(take);
      RxProgress(RxStream()->Position(), now);
      if (remaining_ == 0) Received();
      return true;
    }
    size_t end = input_.find('\n');
    if (end == std::string::npos) return false;
    std::string line = input_.substr(0, end);
    input_.erase(0, end + 1);
    std::string word = line.substr(0, line.find(' '));
    std::string name = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
    if (role_ == TRole::Receiver) {
      OnReceiverLine(word, name, now);
    } else {
      OnSenderLine(word, now);
    }
    return true;
  }

  void OnReceiverLine(const std::string& word, const std::string& args, TQLTime now) {
    if (word == "HELLO") return Send("READY\n");
    if (word == "EOB") return End();
    if (word != "FILE") return Fail();
    std::string name = args.substr(0, args.find(' '));
    int64_t size = 0;
    std::string sizeText = args.substr(std::min(args.size(), name.size() + 1));
    std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (BeginRxFile({name, size, UnixToDateTime(1000000000)}, now) != TQLAccept::accNow) {
      return Send("SKIP " + name + "\n");
    }
    Send("GO " + name + "\n");
    remaining_ = size - RxStream()->Position();
    if (remaining_ <= 0) Received();
  }

  void OnSenderLine(const std::string& word, TQLTime now) {
    if (word == "READY") return Offer(now);
    if (word == "SKIP") {
      Events().FileEvent(TQLFileEvent::FileRemotelySkipped, TxFile());
      return Offer(now);
    }
    if (word == "GO") {
      std::string bytes(static_cast<size_t>(TxFile().Size), '\0');
      TxStream()->Read(bytes.data(), TxFile().Size);
      Send(bytes);
      return TxProgress(TxStream()->Position(), now);
    }
    if (word != "GOT") return Fail();
    Events().FileEvent(TQLFileEvent::FileSent, TxFile());
    Offer(now);
  }

  void Offer(TQLTime now) {
    if (!NextTxFile(now)) {
      Send("EOB\n");
      return End();
    }
    Send("FILE " + TxFile().Name + " " + std::to_string(TxFile().Size) + "\n");
  }
  void Received() {
    std::string name = RxFile().Name;
    Send((FileReceived() ? "GOT " : "SKIP ") + name + "\n");
  }
  void Fail() {
    Events().ProtocolError(TQLProtocolError::qlpeInitFailed);
    End();
  }
  void End() {
    finished_ = true;
    ProtocolEnd();
  }

  TRole role_;
  std::string input_;
  TQLTime heard_{};
  int64_t remaining_ = 0;
  bool finished_ = false;
};
