#pragma once
// Runs a program the user configured (packet processors, packers, filter
// programs) from an argument vector, never through a shell, and waits for
// its end. The wait sleeps until the program ends or a stop is requested;
// a stopped wait ends the program (its whole process group: first SIGTERM,
// SIGKILL after a grace time) and reaps it, so no zombie is left behind.
#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Splits a configured command line into arguments: blanks separate them, an
// argument that begins with a double quote runs to the next double quote,
// blanks included, and loses the quotes.
std::vector<std::string> SplitCommandLine(std::string_view line);

struct TProgramResult {
  enum class TEnd { Exited, Signalled, Cancelled, NotStarted };
  TEnd End = TEnd::NotStarted;
  int Status = 0;     // exit status (Exited) or signal number (Signalled)
  std::string Error;  // why it did not start (NotStarted)

  bool Succeeded() const { return End == TEnd::Exited && Status == 0; }
  // "exit status 3", "signal 9", "cancelled", "not started: ..."
  std::string Describe() const;
};

// `argv[0]` is looked up in PATH unless it holds a "/". The program reads
// from /dev/null and writes to this process's stdout and stderr.
TProgramResult RunExternalProgram(const std::vector<std::string>& argv, std::stop_token stop,
                                  std::chrono::milliseconds graceTime = std::chrono::seconds(5));
