// Finding modems: the Linux line names, the flags a modem's identity
// tells, and probing with ATI (fake modems answer; one that names
// nothing and a missing line are left out; a by-id name and its tty count
// once).
#include <gtest/gtest.h>

#include <fstream>

#include "FakeModem.h"
#include "TempDir.h"
#include "comm/SerialPorts.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// ttyS, ttyUSB and ttyACM lines with a number count, and tty1, a bare ttyS, null and ttyprintk do
// not. The list comes in byte order of full paths, the by-id link beside its target.
TEST(SerialPorts, TheLinesAreTheSerialTtysAndTheirStableNames) {
  TTempDir dev;
  for (const char* name : {"ttyS1", "ttyS0", "ttyUSB0", "ttyACM3", "tty1", "ttyS", "null", "ttyprintk"})
    std::ofstream(dev.Path() / name);
  fs::create_directories(dev.Path() / "serial" / "by-id");
  fs::create_symlink(dev.Path() / "ttyUSB0", dev.Path() / "serial" / "by-id" / "usb-Modem_123-if00");
  const std::string d = dev.Path().string();
  EXPECT_EQ(SerialLines(d), (std::vector<std::string>{d + "/serial/by-id/usb-Modem_123-if00", d + "/ttyACM3",
                                                      d + "/ttyS0", d + "/ttyS1", d + "/ttyUSB0"}));
}

TEST(SerialPorts, FlagsFromTheModemsIdentity) {
  // V.32 gives both V32 and V32b, as V.32bis does; V.42 and a bare number give no flag.
  const std::pair<const char*, const char*> cases[] = {
      {"ISDN TA X.75 V.110", "X75"},
      {"Fake 33600 V.34 V.42bis", "V34"},
      {"Old 14400 V.32bis V.42", "V32,V32b"},
      {"Sportster V.32 V.34", "V32,V32b,V34"},
      {"Generic V.42", ""},
      {"5601", ""},
  };
  for (const auto& [identity, flags] : cases) EXPECT_EQ(FlagsOfIdentity(identity), flags) << identity;
}

TEST(SerialPorts, DetectionProbesEachLineOnceWithinItsLimit) {
  TTempDir dir;
  // With no identity given, the fake modem answers ATI as ProbeModem shows below.
  TFakeModem isdn({.Identity = "ISDN TA X.75"}), analog({}), nameless({.Identity = ""});
  fs::create_symlink(analog.Path(), dir.Path() / "by-id-analog");
  const auto started = std::chrono::steady_clock::now();
  // The link and its target are one modem, reported once under the link. The nameless modem and
  // the missing line are left out, and each probe waits 500 ms at most.
  const auto found = DetectModems({(dir.Path() / "by-id-analog").string(), analog.Path(), nameless.Path(), isdn.Path(),
                                   (dir.Path() / "missing").string()},
                                  500ms, dir.Path().string());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  using TFound = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(found, (TFound{{isdn.Path(), "X75"}, {(dir.Path() / "by-id-analog").string(), "V34"}}));
  EXPECT_EQ(ProbeModem(analog.Path(), 500ms, dir.Path().string()), "Fake Modem 33600 V.34 V.42bis");
}

}  // namespace
