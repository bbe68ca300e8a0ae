// The modem device against a fake modem on a pty: dialling with the init
// string and the number, each result code as the device's event, the call
// carrying bytes both ways, the hang-up ("+++" and ATH where the line has
// no DTR), a lost carrier, a write that cannot go out, a throwing event
// handler and a hang-up that gets no answer, each ending in Idle in time.
// The line lock keeps a second user out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "FakeModem.h"
#include "TempDir.h"
#include "comm/ModemDevice.h"

namespace {

using namespace std::chrono_literals;
using E = TQLDeviceEvent;
using TAnswer = TFakeModem::TAnswer;

class TRecorder : public TQLDeviceEvents {
public:
  void DeviceEvent(TQLDeviceEvent event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
    if (event == throwOn_) {
      throwOn_.reset();
      throw std::runtime_error("the owner's handler failed");
    }
  }
  // Waits (up to `limit`) for `event`.
  bool WaitFor(TQLDeviceEvent event, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return std::count(events_.begin(), events_.end(), event) > 0; });
  }
  bool Saw(TQLDeviceEvent event) {
    std::lock_guard lock(mutex_);
    return std::count(events_.begin(), events_.end(), event) > 0;
  }
  void ThrowOn(TQLDeviceEvent event) { throwOn_ = event; }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TQLDeviceEvent> events_;
  std::optional<TQLDeviceEvent> throwOn_;
};

class ModemDeviceTest : public ::testing::Test {
protected:
  void Prepare(TQLModem& device, const TFakeModem& modem) {
    TQLModemSettings settings;
    settings.InitString = "ATZ";
    settings.CommandTimeout = 2s;
    settings.DialTimeout = 3s;
    settings.EscapeGuard = 50ms;
    settings.HangupTimeout = 2s;
    settings.WriteTimeout = 500ms;
    device.SetSettings(settings);
    device.SetLine(modem.Path());
    device.SetLockDirectory(locks_.Path().string());
    device.SetRemote("0,030*1#");
    device.SetEvents(&events_);
  }
  std::string Received(TQLModem& device, size_t wanted) {
    std::string all, bytes;
    const TQLTime until = std::chrono::steady_clock::now() + 5s;
    while (all.size() < wanted && device.Receive(bytes, {}, until) == TQLChannel::TGet::Data) all += bytes;
    return all;
  }

  TTempDir locks_;
  TRecorder events_;
};

TEST_F(ModemDeviceTest, ACallCarriesBytesAndHangsUpWithEscapeAndAth) {
  TFakeModem modem({});
  TQLModem device;
  Prepare(device, modem);
  device.Connect();
  ASSERT_TRUE(events_.WaitFor(E::Connected)) << device.Outcome();
  EXPECT_EQ(device.Rate(), 33600);
  EXPECT_TRUE(std::filesystem::exists(locks_.Path() / TQLSerialLine::LockName(modem.Path())));
  ASSERT_EQ(device.SendRaw("**EMSI_INQC816\r"), 0);
  EXPECT_EQ(Received(device, 15), "**EMSI_INQC816\r");

  device.Disconnect();
  ASSERT_TRUE(events_.WaitFor(E::Disconnected));
  EXPECT_EQ(device.State(), TQLDeviceState::Idle);
  EXPECT_FALSE(std::filesystem::exists(locks_.Path() / TQLSerialLine::LockName(modem.Path())));
  const std::vector<std::string> commands = modem.Commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0], "ATZ");
  EXPECT_EQ(commands[1], "ATDT0,030*1#");
  EXPECT_EQ(commands.back(), "ATH0");
}

TEST_F(ModemDeviceTest, EachFailedDialEndsInIdleWithItsReason) {
  const std::pair<TAnswer, TQLDeviceEvent> cases[] = {
      {TAnswer::Busy, E::Busy},
      {TAnswer::NoCarrier, E::NoAnswer},
      {TAnswer::Silent, E::NoAnswer},  // the dial time limit
      {TAnswer::NoDialtone, E::DeviceUnavailable},
      {TAnswer::Error, E::InvalidRemote},
  };
  for (const auto& [answer, event] : cases) {
    TFakeModem modem({.Answers = {answer}});
    TRecorder recorder;
    TQLModem device;
    Prepare(device, modem);
    device.SetEvents(&recorder);
    device.Connect();
    EXPECT_TRUE(recorder.WaitFor(E::ConnectFailed)) << static_cast<int>(answer);
    EXPECT_TRUE(recorder.Saw(event)) << static_cast<int>(answer);
    EXPECT_EQ(device.State(), TQLDeviceState::Idle);
  }
}

TEST_F(ModemDeviceTest, CancellingADialStopsItAtOnce) {
  TFakeModem modem({.Answers = {TAnswer::Silent}});
  TQLModem device;
  Prepare(device, modem);
  device.Connect();
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  device.ChangeState(TQLDeviceState::Cancelling);
  ASSERT_TRUE(events_.WaitFor(E::Cancelled, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(ModemDeviceTest, ALostCarrierEndsTheCall) {
  TFakeModem modem({.CarrierLostAfter = 10});
  TQLModem device;
  Prepare(device, modem);
  device.Connect();
  ASSERT_TRUE(events_.WaitFor(E::Connected));
  device.SendRaw(std::string(40, 'x'));
  ASSERT_TRUE(events_.WaitFor(E::Disconnected));
  EXPECT_TRUE(modem.CarrierLost());
  EXPECT_TRUE(events_.Saw(E::ConnectionLost));
}

// The modem takes nothing more once online: the write cannot go out in
// its time limit, which ends the call, and the hang-up, whose ATH gets no
// answer, still ends within its own limit.
TEST_F(ModemDeviceTest, AWriteThatCannotGoOutEndsTheCallAndTheHangupKeepsItsLimit) {
  TFakeModem modem({.DeafOnline = true});
  TQLModem device;
  Prepare(device, modem);
  device.Connect();
  ASSERT_TRUE(events_.WaitFor(E::Connected));
  const std::string block(65536, 'z');
  for (int i = 0; i < 8 && device.SendRaw(block) == 0; ++i) {
  }
  ASSERT_TRUE(events_.WaitFor(E::ConnectionLost, 5s));
  ASSERT_TRUE(events_.WaitFor(E::Disconnected, 4s));
  EXPECT_EQ(device.State(), TQLDeviceState::Idle);
}

TEST_F(ModemDeviceTest, AThrowingHandlerOnTheDevicesThreadEndsTheCallInIdle) {
  TFakeModem modem({});
  TQLModem device;
  Prepare(device, modem);
  events_.ThrowOn(E::Connected);
  device.Connect();
  ASSERT_TRUE(events_.WaitFor(E::Disconnected));
  EXPECT_EQ(device.State(), TQLDeviceState::Idle);
}

TEST_F(ModemDeviceTest, ALockedLineIsUnavailableAndAStaleLockIsTakenOver) {
  TFakeModem modem({});
  const std::filesystem::path lock = locks_.Path() / TQLSerialLine::LockName(modem.Path());
  std::ofstream(lock) << "         1\n";  // process 1 is always there
  {
    TQLModem device;
    Prepare(device, modem);
    device.Connect();
    ASSERT_TRUE(events_.WaitFor(E::ConnectFailed));
    EXPECT_TRUE(events_.Saw(E::DeviceUnavailable));
    EXPECT_NE(device.Outcome().find("in use"), std::string::npos) << device.Outcome();
  }
  std::ofstream(lock) << "  99999999\n";
  TRecorder second;
  TQLModem device;
  Prepare(device, modem);
  device.SetEvents(&second);
  device.Connect();
  EXPECT_TRUE(second.WaitFor(E::Connected)) << device.Outcome();

  TRecorder third;
  TQLModem other;
  Prepare(other, modem);
  other.SetLockDirectory({});
  other.SetEvents(&third);
  other.Connect();
  ASSERT_TRUE(third.WaitFor(E::ConnectFailed));
  EXPECT_TRUE(third.Saw(E::DeviceUnavailable)) << other.Outcome();
}

}  // namespace
