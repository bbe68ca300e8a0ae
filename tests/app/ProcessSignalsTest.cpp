// How the program meets the signals that end processes: a terminating
// signal takes the busy flags along, and a write beyond the file size limit
// fails for the writer to report instead of killing the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "TempDir.h"
#include "app/ProcessSignals.h"
#include "outbound/FlagHoldingChild.h"

namespace {

TEST(ProcessSignals, ATerminatingSignalRemovesTheHeldFlagsAndEndsTheProcess) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TTempDir dir;
    const std::filesystem::path flag = dir.Path() / "139c0412.bsy";
    TFlagHoldingChild child(flag, [] { PrepareProcessSignals(); });
    ASSERT_TRUE(child.Holds());
    const int status = child.End(signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(std::filesystem::exists(flag));
  }
}

TEST(ProcessSignals, AWriteBeyondTheFileSizeLimitFailsWithEfbig) {
  TTempDir dir;
  const std::string file = (dir.Path() / "part").string();
  const pid_t child = ::fork();
  if (child == 0) {
    PrepareProcessSignals();
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    const bool filled = ::write(fd, block.data(), block.size()) == 4096;
    const bool refused = ::write(fd, block.data(), block.size()) < 0 && errno == EFBIG;
    ::_exit(filled && refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(std::filesystem::file_size(file), 4096u) << "what was written stays";
}

}  // namespace
