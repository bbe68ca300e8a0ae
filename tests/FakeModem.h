#pragma once
// A Hayes modem for tests, on a pseudo-terminal pair: the program under
// test opens Path() as its serial line, this side answers its AT commands
// on the master. Every dial command gets the next answer of the script
// (the last one repeats): CONNECT with a rate, BUSY, NO CARRIER after a
// set time, NO DIALTONE, ERROR, or nothing at all. Once connected it
// bridges the line to a TCP peer on 127.0.0.1 (no port: it echoes), and
// after "+++" it takes commands again. The carrier can be made to fail
// after a number of bytes from the peer: the master is closed, so the
// line hangs up as a serial line does when its modem goes. A pty has no
// DTR or DCD lines. The modem's thread ends when the object goes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TFakeModem {
public:
  enum class TAnswer { Connect, Busy, NoCarrier, NoDialtone, Error, Silent };
  struct TScript {
    std::vector<TAnswer> Answers{TAnswer::Connect};
    int Rate = 33600;
    uint16_t BridgePort = 0;
    std::chrono::milliseconds NoCarrierAfter{300};
    size_t CarrierLostAfter = 0;  // bytes to the line once online; 0: never
    bool DeafOnline = false;      // once online, reads nothing from the line
    std::string Identity = "Fake Modem 33600 V.34 V.42bis";  // the answer to ATI
  };

  explicit TFakeModem(TScript script) : script_(std::move(script)) {
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return;
    path_ = name;
    // Programs the test starts must not hold the master: its close is the
    // lost carrier.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  ~TFakeModem() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (peer_ >= 0) ::close(peer_);
  }
  TFakeModem(const TFakeModem&) = delete;
  TFakeModem& operator=(const TFakeModem&) = delete;

  const std::string& Path() const { return path_; }
  // The command lines received, in order.
  std::vector<std::string> Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  int Dials() const { return dials_; }
  bool CarrierLost() const { return carrierLost_; }

private:
  using TClock = std::chrono::steady_clock;

  void Say(const std::string& text) { toLine_ += "\r\n" + text + "\r\n"; }
  // Writes what the line can take now; the rest waits for the next round,
  // so the modem never stops reading while the program's side is full.
  static void Flush(int fd, std::string& pending, bool socket) {
    while (!pending.empty() && fd >= 0) {
      const ssize_t n = socket ? ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                               : ::write(fd, pending.data(), pending.size());
      if (n <= 0) return;
      pending.erase(0, static_cast<size_t>(n));
    }
  }

  void Command(std::string line) {
    const size_t at = std::min(line.find("AT"), line.find("at"));
    if (at != std::string::npos) line.erase(0, at);
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(line);
    }
    if (line.size() < 2 || (line.compare(0, 2, "AT") != 0 && line.compare(0, 2, "at") != 0)) return;
    if (line.size() >= 3 && (line[2] == 'I' || line[2] == 'i')) Say(script_.Identity);
    if (line.size() < 3 || (line[2] != 'D' && line[2] != 'd')) return Say("OK");
    const size_t dial = static_cast<size_t>(dials_++);
    const TAnswer answer = script_.Answers[std::min(dial, script_.Answers.size() - 1)];
    switch (answer) {
      case TAnswer::Connect:
        if (!Bridge()) return Say("NO CARRIER");
        Say("CONNECT " + std::to_string(script_.Rate) + "/ARQ/V34/LAPM");
        online_ = true;
        return;
      case TAnswer::Busy: return Say("BUSY");
      case TAnswer::NoDialtone: return Say("NO DIALTONE");
      case TAnswer::Error: return Say("ERROR");
      case TAnswer::NoCarrier: noCarrierAt_ = TClock::now() + script_.NoCarrierAfter; return;
      case TAnswer::Silent: return;
    }
  }

  bool Bridge() {
    if (script_.BridgePort == 0) return true;
    peer_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(script_.BridgePort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(peer_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    ::close(peer_);
    peer_ = -1;
    return false;
  }

  void Offline() {
    online_ = false;
    toPeer_.clear();
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }

  void FromLine(std::string_view bytes) {
    if (online_) {
      if (bytes == "+++") return Offline(), Say("OK");
      if (peer_ < 0) return ToLine(bytes);  // echo
      toPeer_.append(bytes);
      return;
    }
    for (char c : bytes) {
      if (c == '\r' || c == '\n') {
        if (!line_.empty()) Command(std::exchange(line_, {}));
      } else if (line_.size() < 200) {
        line_ += c;
      }
    }
  }

  void FromPeer() {
    char buffer[4096];
    const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
    if (n <= 0) return Offline(), Say("NO CARRIER");
    ToLine(std::string_view(buffer, static_cast<size_t>(n)));
  }

  void ToLine(std::string_view bytes) {
    onlineBytes_ += bytes.size();
    if (script_.CarrierLostAfter != 0 && onlineBytes_ >= script_.CarrierLostAfter) {
      carrierLost_ = true;
      Offline();
      ::close(master_);
      master_ = -1;
      return;
    }
    toLine_.append(bytes);
  }

  void Run(std::stop_token stop) {
    while (!stop.stop_requested() && master_ >= 0) {
      const bool deaf = online_ && script_.DeafOnline;
      const short lineEvents = static_cast<short>((deaf ? 0 : POLLIN) | (toLine_.empty() ? 0 : POLLOUT));
      const short peerEvents = static_cast<short>((toLine_.size() < 65536 ? POLLIN : 0) | (toPeer_.empty() ? 0 : POLLOUT));
      pollfd fds[2] = {{master_, lineEvents, 0}, {online_ ? peer_ : -1, peerEvents, 0}};
      ::poll(fds, 2, 20);
      Flush(master_, toLine_, false);
      if (online_) Flush(peer_, toPeer_, true);
      if (noCarrierAt_ && TClock::now() >= *noCarrierAt_) {
        noCarrierAt_.reset();
        Say("NO CARRIER");
      }
      if (fds[0].revents & POLLIN) {
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) FromLine(std::string_view(buffer, static_cast<size_t>(n)));
      }
      if (online_ && peer_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) && toLine_.size() < 65536) FromPeer();
    }
  }

  TScript script_;
  int master_ = -1, slave_ = -1, peer_ = -1;
  std::string path_, line_;
  bool online_ = false;
  size_t onlineBytes_ = 0;
  std::string toLine_, toPeer_;
  std::optional<TClock::time_point> noCarrierAt_;
  std::atomic<int> dials_{0};
  std::atomic<bool> carrierLost_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::jthread thread_;
};
