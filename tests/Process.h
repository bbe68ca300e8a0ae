#pragma once
// Runs a program for a test: arguments as a vector (no shell), extra
// environment, captured output, exit status; or starts it in the
// background and stops it by its process id.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

struct TProcessResult {
  int Status = -1;  // exit status, or 128 + signal
  std::string Out, Err;
};

class TProcess {
public:
  // `input` becomes the program's standard input.
  TProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::filesystem::path& input = "/dev/null") {
    outFile_ = dir_.Path() / "out";
    errFile_ = dir_.Path() / "err";
    pid_ = ::fork();
    if (pid_ == 0) {
      int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int in = ::open(input.c_str(), O_RDONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~TProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  void Signal(int s) { ::kill(pid_, s); }
  // Waits for the end (at most `limit`, then kills it).
  TProcessResult Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    TProcessResult r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    waited_ = true;
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.Out = Read(outFile_);
    r.Err = Read(errFile_);
    return r;
  }
  std::string ErrSoFar() const { return Read(errFile_); }
  std::string OutSoFar() const { return Read(outFile_); }

private:
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  TTempDir dir_;
  std::filesystem::path outFile_, errFile_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

inline TProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                                 const std::filesystem::path& input = "/dev/null") {
  return TProcess(argv, env, input).Wait();
}
