// The headless program loads no window, archive or cryptography library,
// and hands a run without a command to the desktop program beside it.
#include <gtest/gtest.h>

#include <algorithm>

#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(HeadlessStart, TheCommandsProgramNeedsNoWindowArchiveOrCryptoLibrary) {
  const TProcessResult libraries = RunProcess({"/usr/bin/ldd", Program});
  ASSERT_EQ(libraries.Status, 0) << libraries.Err;
  EXPECT_TRUE(Has(libraries.Out, "libstdc++")) << libraries.Out;
  for (const char* library : {"libQt6", "libX11", "libxcb", "libGL", "libfontconfig", "libarchive", "libcrypto"})
    EXPECT_FALSE(Has(libraries.Out, library)) << library << " in\n" << libraries.Out;
}

// A copy of the program whose desktop program is missing says so in one
// line and ends.
TEST(HeadlessStart, WithoutTheDesktopProgramBesideItTheDesktopStartSaysWhy) {
  TTempDir dir, home;
  const fs::path alone = dir.Path() / "harbinet";
  std::error_code ec;
  fs::create_hard_link(Program, alone, ec);
  if (ec) fs::copy_file(Program, alone);
  const TProcessResult desktop =
      RunProcess({alone.string(), "--home", home.Path().string()}, {"QT_QPA_PLATFORM=offscreen", BuiltInTexts});
  EXPECT_EQ(desktop.Status, 1);
  EXPECT_TRUE(Has(desktop.Err, "Das Programmfenster (" + (dir.Path() / "harbinet-desktop").string() +
                                   ") kann nicht gestartet werden"))
      << desktop.Err;
  EXPECT_EQ(std::count(desktop.Err.begin(), desktop.Err.end(), '\n'), 1) << desktop.Err;
}
