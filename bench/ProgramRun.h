#pragma once
// Runs a program as a user runs it, in a process of its own, and measures
// it: wall and CPU time, peak memory and minor page faults (fresh memory).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct TProgramRun {
  bool Ran = false;  // the program exists and ended with status 0
  double Seconds = 0, CpuSeconds = 0;
  long PeakKb = 0, MinorFaults = 0;
};

// `argv[0]` is the program's path; standard output and error go to
// /dev/null, standard input comes from `input`, `env` entries are added.
inline TProgramRun RunMeasured(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
                               const std::filesystem::path& input = "/dev/null",
                               const std::vector<std::string>& env = {}) {
  TProgramRun run;
  if (::access(argv[0].c_str(), X_OK) != 0) return run;
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    const int in = ::open(input.c_str(), O_RDONLY), out = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.PeakKb = usage.ru_maxrss;
  run.MinorFaults = usage.ru_minflt;
  run.Ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The fastest of `times` runs (the machine's other work only ever adds
// time); its memory figures are that run's.
inline TProgramRun BestOf(int times, const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
                          const std::filesystem::path& input = "/dev/null") {
  TProgramRun best = RunMeasured(argv, cwd, input);
  for (int i = 1; i < times && best.Ran; ++i) {
    const TProgramRun run = RunMeasured(argv, cwd, input);
    if (!run.Ran) return run;
    if (run.Seconds < best.Seconds) best = run;
  }
  return best;
}
