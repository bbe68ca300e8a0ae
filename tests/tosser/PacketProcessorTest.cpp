// External packet processors: run from an argument vector without a shell,
// their end logged, their wait cancellable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/Log.h"
#include "msgbase/AreaTestSupport.h"
#include "tosser/PacketProcessor.h"

namespace fs = std::filesystem;

namespace {
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path Script(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::path file = dir / name;
  std::ofstream(file) << "#!/bin/sh\n" << body;
  ::chmod(file.c_str(), 0755);
  return file;
}

class TLogLines {
public:
  TLogLines() {
    previous_ = SetLogSink([this](TLogLevel, const std::string& line) {
      std::lock_guard lock(mutex_);
      text_ += line + "\n";
    });
  }
  ~TLogLines() { SetLogSink(previous_); }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

private:
  std::mutex mutex_;
  std::string text_;
  TLogSink previous_;
};
}  // namespace

TEST(PacketProcessor, ArgumentsTakeThePacketInPlaceOfTheFirstPlaceholder) {
  EXPECT_EQ(PacketProcessorArguments("proc -i %filename -o %filename", "/in/a b.pkt"),
            (std::vector<std::string>{"proc", "-i", "/in/a b.pkt", "-o", "%filename"}));
  EXPECT_EQ(PacketProcessorArguments("proc --file=%filename.bak", "x.pkt"),
            (std::vector<std::string>{"proc", "--file=x.pkt.bak"}));
  EXPECT_EQ(PacketProcessorArguments("\"/opt/my tools/proc\"  -v", "x.pkt"),
            (std::vector<std::string>{"/opt/my tools/proc", "-v", "x.pkt"}));
  EXPECT_EQ(PacketProcessorArguments("proc; rm -rf $HOME", "x.pkt"),
            (std::vector<std::string>{"proc;", "rm", "-rf", "$HOME", "x.pkt"}));
}

TEST(PacketProcessor, RunsWithoutShellAndLogsTheExitStatus) {
  TTempDir dir;
  fs::path out = dir.Path() / "args";
  fs::path proc = Script(dir.Path(), "proc", "for a in \"$@\"; do echo \"[$a]\"; done > \"$OUTFILE\"\nexit 3\n");
  ::setenv("OUTFILE", out.c_str(), 1);
  TPacketProcessors processors;
  processors.SetCommand(TPacketDirection::Import, proc.string() + " -x %filename");
  const fs::path packet = dir.Path() / "in $(touch pwned) ; x.pkt";
  TLogLines log;
  TProgramResult result = processors.LaunchPacketProcessor(TPacketDirection::Import, packet, {});
  ::unsetenv("OUTFILE");
  EXPECT_EQ(result.End, TProgramResult::TEnd::Exited);
  EXPECT_EQ(result.Status, 3);
  EXPECT_EQ(ReadText(out), "[-x]\n[" + packet.string() + "]\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_NE(log.Text().find("Import packet processor " + proc.string()), std::string::npos);
  EXPECT_NE(log.Text().find("exit status 3"), std::string::npos);
}

TEST(PacketProcessor, EmptyCommandRunsNothingAndMissingProgramIsReported) {
  TPacketProcessors processors;
  processors.SetCommand(TPacketDirection::Import, "/bin/false");
  TProgramResult nothing = processors.LaunchPacketProcessor(TPacketDirection::Export, "x.pkt", {});
  EXPECT_EQ(nothing.End, TProgramResult::TEnd::NotStarted);
  EXPECT_TRUE(nothing.Error.empty());

  processors.SetCommand(TPacketDirection::Export, "harbinet-no-such-processor %filename");
  TLogLines log;
  TProgramResult missing = processors.LaunchPacketProcessor(TPacketDirection::Export, "x.pkt", {});
  EXPECT_EQ(missing.End, TProgramResult::TEnd::NotStarted);
  EXPECT_NE(missing.Error.find("harbinet-no-such-processor"), std::string::npos);
  EXPECT_NE(log.Text().find("not started"), std::string::npos);
}

TEST(PacketProcessor, StopEndsTheWaitAndTheProcessor) {
  TTempDir dir;
  // The processor starts a child of its own; the stop ends its whole group.
  fs::path proc = Script(dir.Path(), "slow", "sleep 30 &\nsleep 30\n");
  TPacketProcessors processors;
  processors.SetCommand(TPacketDirection::Export, proc.string());
  std::stop_source stop;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  TLogLines log;
  TProgramResult result = processors.LaunchPacketProcessor(TPacketDirection::Export, "x.pkt", stop.get_token());
  EXPECT_EQ(result.End, TProgramResult::TEnd::Cancelled);
  EXPECT_NE(log.Text().find("cancelled"), std::string::npos);
}

TEST(PacketProcessor, AProcessorPastItsTimeLimitIsEnded) {
  TTempDir dir;
  fs::path proc = Script(dir.Path(), "hangs", "sleep 30\n");
  TPacketProcessors processors;
  processors.SetCommand(TPacketDirection::Export, proc.string());
  TLogLines log;
  TProgramResult result =
      processors.LaunchPacketProcessor(TPacketDirection::Export, "x.pkt", {}, std::chrono::milliseconds(200));
  EXPECT_EQ(result.End, TProgramResult::TEnd::TimedOut);
  EXPECT_NE(log.Text().find("timed out"), std::string::npos);
}

TEST(PacketProcessor, SignalledProcessorIsReportedAsSuch) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "kill -9 $$"};
  TProgramResult result = RunExternalProgram(argv, {});
  EXPECT_EQ(result.End, TProgramResult::TEnd::Signalled);
  EXPECT_EQ(result.Status, 9);
  EXPECT_EQ(result.Describe(), "signal 9");
}
