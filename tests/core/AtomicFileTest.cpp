/*
 * Tests WriteFileAtomically and TAtomicFile in a fresh temporary directory per test: the whole
 * content and the mode are replaced, an uncommitted write leaves the old file, failures carry the
 * path and errno, symbolic links are written through, and targets that are not plain files are
 * refused. The fixture makes a unique directory with mkdtemp and removes it with everything inside
 * afterwards. Entries counts what lies directly in that directory, so a stray temporary file shows
 * up as one entry too many.
 */
#include "core/AtomicFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

namespace {
class AtomicFileTest : public testing::Test {
protected:
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable buffer;
  // afterwards it holds the created directory's path.
  AtomicFileTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harbinet-atomic-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~AtomicFileTest() override { std::filesystem::remove_all(dir); }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Counts direct entries only, without descending into subdirectories.
  size_t Entries() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {})); }

  std::filesystem::path dir;
};
}  // namespace

TEST_F(AtomicFileTest, ReplacesTheWholeFileWithItsMode) {
  std::filesystem::path file = dir / "store.reg";
  WriteFileAtomically(file, "old content that is longer");
  // The old content is longer than "new", so reading back exactly "new" shows that no old tail
  // survived the replacement.
  WriteFileAtomically(file, "new", 0600);
  EXPECT_EQ(Read(file), "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the target is left; the temporary file used for the write is gone.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, WithoutCommitTheOldFileStaysAndNoTemporaryRemains) {
  std::filesystem::path file = dir / "index";
  WriteFileAtomically(file, "old");
  {
    // The temporary path is given explicitly, and the object is destroyed at the closing brace
    // without a commit.
    TAtomicFile out(file, dir / "index.$PX");
    out.Write("half of the new");
    EXPECT_TRUE(std::filesystem::exists(dir / "index.$PX"));
  }
  // After destruction the old content is intact and the single entry shows that the temporary was
  // removed.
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
    // ErrorNumber carries the errno of the failing call; a missing parent directory gives ENOENT.
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
  }
}

// A target reached through symbolic links is replaced where the links lead:
// the links stay, the temporary file goes beside the real file.
TEST_F(AtomicFileTest, WritesThroughSymbolicLinksToTheirTarget) {
  // One case: the file the links finally lead to, whether it exists before the write, and each
  // link with the text stored in it.
  struct TCase {
    const char* name;
    std::filesystem::path real;  // the file the links lead to
    bool realExists;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> links;  // link, what it holds
  };
  const std::filesystem::path other = dir / "other";
  // Relative link texts resolve against the link's own directory: "other/b.reg" from dir, and
  // "c2.reg" to dir/c2.reg, the next link in the chain.
  const std::vector<TCase> cases = {
      {"absolute link", other / "a.reg", true, {{dir / "a.reg", other / "a.reg"}}},
      {"relative link", other / "b.reg", true, {{dir / "b.reg", "other/b.reg"}}},
      {"chain of links", other / "c.reg", true, {{dir / "c.reg", "c2.reg"}, {dir / "c2.reg", other / "c.reg"}}},
      {"dangling link", other / "new.reg", false, {{dir / "d.reg", "other/new.reg"}}},
  };
  std::filesystem::create_directory(other);
  for (const auto& c : cases) {
    if (c.realExists) WriteFileAtomically(c.real, "old");
    for (const auto& [link, to] : c.links) std::filesystem::create_symlink(to, link);
    // Each case writes through its first link only.
    const std::filesystem::path written = c.links.front().first;
    WriteFileAtomically(written, "new", 0600);
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name << ": " << link;
      // read_symlink returns the stored text, so relative links must keep their relative text.
      EXPECT_EQ(std::filesystem::read_symlink(link), to) << c.name;
    }
    EXPECT_EQ(Read(c.real), "new") << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(c.real.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
  }
  // Nothing but the links, the real files and their directory is left.
  EXPECT_EQ(Entries(), 6u);
  // Besides the existing note: dir holds the five links plus "other" (six), and other holds a.reg,
  // b.reg, c.reg and new.reg, which the write through the dangling link created.
  EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(other), {})), 4u);
}

// A device, pipe or directory is never replaced by a plain file, also not
// when a link leads to it.
TEST_F(AtomicFileTest, RefusesToReplaceWhatIsNotAPlainFile) {
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(fifo, dir / "to-fifo");
  // The pipe itself, a directory, and a link to the pipe; each must throw with "not a regular
  // file".
  for (const std::filesystem::path& target : {fifo, dir / "sub", dir / "to-fifo"}) {
    try {
      WriteFileAtomically(target, "x");
      ADD_FAILURE() << target << ": replaced";
    } catch (const EIoError& e) {
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-fifo"));
  // The pipe, the directory and the link, with no temporary file left beside them.
  EXPECT_EQ(Entries(), 3u);
}
