#pragma once
// A file descriptor that a poll can wait on beside a socket, so that
// another thread can end that wait: once signalled it stays readable until
// reset.
class TWakeFd {
public:
  TWakeFd();
  ~TWakeFd();
  TWakeFd(const TWakeFd&) = delete;
  TWakeFd& operator=(const TWakeFd&) = delete;

  int Fd() const { return fd_; }
  void Signal();
  void Reset();

private:
  int fd_;
};
