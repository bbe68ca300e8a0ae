#include "core/AtomicFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>

namespace {
class AtomicFileTest : public testing::Test {
protected:
  AtomicFileTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harbinet-atomic-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~AtomicFileTest() override { std::filesystem::remove_all(dir); }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  size_t Entries() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {})); }

  std::filesystem::path dir;
};
}  // namespace

TEST_F(AtomicFileTest, ReplacesTheWholeFileWithItsMode) {
  std::filesystem::path file = dir / "store.reg";
  WriteFileAtomically(file, "old content that is longer");
  WriteFileAtomically(file, "new", 0600);
  EXPECT_EQ(Read(file), "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, WithoutCommitTheOldFileStaysAndNoTemporaryRemains) {
  std::filesystem::path file = dir / "index";
  WriteFileAtomically(file, "old");
  {
    TAtomicFile out(file, dir / "index.$PX");
    out.Write("half of the new");
    EXPECT_TRUE(std::filesystem::exists(dir / "index.$PX"));
  }
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, FailuresNameTheFile) {
  std::filesystem::path missing = dir / "no-such-dir" / "file";
  try {
    WriteFileAtomically(missing, "x");
    FAIL();
  } catch (const EIoError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-dir"), std::string::npos);
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
  }
}
