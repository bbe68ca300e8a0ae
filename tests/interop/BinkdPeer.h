#pragma once
// binkd as a test partner on 127.0.0.1: a free port, a configuration of
// the hub 2:5020/1042 with its point 2:5020/1042.7 (either side may be
// binkd), and the wait until it listens. binkd is stopped by its process id.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "LoopbackPort.h"

inline const char* const BinkdProgram = "/usr/sbin/binkd";

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

inline sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

inline bool ListeningOn(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = LoopbackAddress(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

inline bool WaitListening(uint16_t port) {
  for (int i = 0; i < 200 && !ListeningOn(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ListeningOn(port);
}

// binkd's configuration in `d` (which gets in, in-unsec, tmp and outb) as
// `address`, knowing `node` with `password` and `nodeFlags` ("-nr" …):
// listening on `port` when `server`, else calling `node` there. `extra`
// lines are appended.
inline std::string BinkdConfigFor(const std::filesystem::path& d, const std::string& address, const std::string& node,
                                  const std::string& password, uint16_t port, bool server,
                                  const std::string& extra = "", const std::string& nodeFlags = "") {
  for (const char* sub : {"in", "in-unsec", "tmp", "outb"}) std::filesystem::create_directories(d / sub);
  const std::string D = d.string();
  std::string c = "domain fidonet " + D + "/outb 2\naddress " + address + "@fidonet\nsysname \"Loop\"\n"
                  "sysop \"Test Sysop\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n"
                  "log " + D + "/binkd.log\nloglevel 6\nconlog 0\n"
                  "inbound " + D + "/in\ninbound-nonsecure " + D + "/in-unsec\ntemp-inbound " + D + "/tmp\n"
                  "pid-file " + D + "/binkd.pid\ntimeout 20s\n";
  const std::string flags = nodeFlags.empty() ? " " : " " + nodeFlags + " ";
  if (server) c += "iport " + std::to_string(port) + "\nlisten 127.0.0.1\nnode " + node + "@fidonet" + flags + "- " + password + "\n";
  else c += "node " + node + "@fidonet" + flags + "127.0.0.1:" + std::to_string(port) + " " + password + "\n";
  return c + extra;
}

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const uint32_t word = random();
    bytes.replace(i, 4, reinterpret_cast<const char*>(&word), 4);
  }
  return bytes;
}
