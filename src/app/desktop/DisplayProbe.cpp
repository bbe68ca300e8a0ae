/*
 * Decides before Qt starts whether a display can be reached, by connecting to a Wayland socket or
 * to the X server and closing the connection at once. The X server is named by DISPLAY or a
 * -display argument. A -platform argument or QT_QPA_PLATFORM skips the probe. Wayland is tried
 * first, then X, whose display name is parsed into a local socket path or a TCP host and port.
 */
#include "app/desktop/DisplayProbe.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
// An unset variable reads as an empty string, which every caller treats as absent.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// With `abstract`, sun_path keeps its leading zero byte from the zeroed address, the name follows
// it, and the length counts no terminator; a path socket's length counts its terminating zero. A
// path too long for sun_path fails before any socket is made.
bool ConnectUnix(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return connected;
}

// Tries each address getaddrinfo returns until one connects.
bool ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  for (addrinfo* a = found; a && !connected; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return connected;
}

// "[host]:number[.screen]" or a socket path ("/tmp/.X11-unix/X0", as macOS
// and some launchers set it).
bool XDisplayReachable(const std::string& display) {
  if (display.empty()) return false;
  if (display.front() == '/') return ConnectUnix(display, false);
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  std::string number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (host.starts_with("unix/")) host.clear();
  // A named host other than "unix" means TCP: display 3 on host h tries port 6003.
  if (!host.empty() && host != "unix") return ConnectTcp(host, 6000 + std::atoi(number.c_str()));
  const std::string path = "/tmp/.X11-unix/X" + number;
  // A local display tries the abstract socket first, then the file of the same name; e.g. ":0"
  // tries /tmp/.X11-unix/X0 both ways.
  return ConnectUnix(path, true) || ConnectUnix(path, false);
}

bool WaylandReachable(const std::string& display) {
  if (display.empty()) return false;
  if (display.front() == '/') return ConnectUnix(display, false);
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && ConnectUnix(runtime + "/" + display, false);
}
}  // namespace

bool DisplayReachable(const std::vector<std::string>& qtArguments) {
  std::string xDisplay = Environment("DISPLAY");
  // Stops one short of the end, so a trailing -platform or -display without a value is ignored; a
  // later -display replaces an earlier one.
  for (size_t i = 0; i + 1 < qtArguments.size(); ++i) {
    if (qtArguments[i] == "-platform") return true;
    if (qtArguments[i] == "-display") xDisplay = qtArguments[i + 1];
  }
  // A chosen platform (offscreen, vnc ...) needs no display of ours.
  if (!Environment("QT_QPA_PLATFORM").empty()) return true;
  return WaylandReachable(Environment("WAYLAND_DISPLAY")) || XDisplayReachable(xDisplay);
}
