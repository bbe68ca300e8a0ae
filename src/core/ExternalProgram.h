#pragma once
// Runs a program the user configured (packet processors, packers, filter
// programs) from an argument vector, never through a shell, and waits for
// its end. The wait sleeps until the program ends or a stop is requested;
// a stopped wait ends the program (its whole process group: first SIGTERM,
// SIGKILL after a grace time) and reaps it, so no zombie is left behind.
#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Splits a configured command line into arguments: blanks separate them, an
// argument that begins with a double quote runs to the next double quote,
// blanks included, and loses the quotes.
std::vector<std::string> SplitCommandLine(std::string_view line);

struct TProgramResult {
  enum class TEnd { Exited, Signalled, Cancelled, TimedOut, NotStarted };
  TEnd End = TEnd::NotStarted;
  int Status = 0;       // exit status (Exited) or signal number (Signalled)
  std::string Error;    // why it did not start (NotStarted)
  int ErrorNumber = 0;  // the errno behind Error

  bool Succeeded() const { return End == TEnd::Exited && Status == 0; }
  // "exit status 3", "signal 9", "cancelled", "timed out", "not started: ..."
  std::string Describe() const;
};

struct TProgramOptions {
  std::filesystem::path WorkDir;  // empty: this process's current directory
  bool QuietOutput = false;       // stdout and stderr go to /dev/null
  // A program still running then is ended like a stopped one.
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
  // Between SIGTERM and SIGKILL when the program is ended.
  std::chrono::milliseconds GraceTime = std::chrono::seconds(5);
};

// `argv[0]` is looked up in PATH unless it holds a "/". The program reads
// from /dev/null, starts with default signal dispositions, and writes to
// this process's stdout and stderr unless told otherwise. Whatever it left
// running in its process group is killed when it ends.
TProgramResult RunExternalProgram(const std::vector<std::string>& argv, std::stop_token stop,
                                  const TProgramOptions& options = {});
