// The counters a closed area keeps beside its index: they come back without
// the index being read, and whatever changed the index or the import mark
// since, or damage to the file, makes the area count from its index again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "AreaTestSupport.h"
#include "msgbase/storage/Area.h"

namespace fs = std::filesystem;

namespace {
using namespace MailStatus;

struct TCounted {
  int Count = 0;
  TAreaCounters Counters;
  friend bool operator==(const TCounted&, const TCounted&) = default;
};

// The cases below change the area through the fixture's own helpers.
class AreaCountersFile : public testing::Test {
public:
  fs::path Base() const { return dir.Path() / "echo"; }
  fs::path CountersFile() const { return Base().string() + ".Counters"; }

  // What a new area object counts when the list creates it with `lastImport`.
  TCounted Counted(int lastImport = -1) const {
    TArea area("ECHO", Base());
    area.SetLastImport(lastImport);
    area.ComputeCounters();
    return {area.Count(), area.Counters()};
  }
  // The same counted from the index alone.
  TCounted CountedFromIndex(int lastImport = -1) const {
    std::error_code ec;
    fs::remove(CountersFile(), ec);
    return Counted(lastImport);
  }

  // Three messages, one of them read and one unsent, closed after a change
  // (the last close keeps the counters).
  void StoreThree() {
    TArea area("ECHO", Base());
    area.AddMessage(AreaMail("one", Unread | ToUser));
    area.AddMessage(AreaMail("two", Unread));
    area.AddMessage(AreaMail("three", Unsent));
    ASSERT_TRUE(area.Flush(false));
    ASSERT_TRUE(area.Open());
    area.ChangeFlags(1, Unread, TFlagOp::Clear);
    area.Close();
  }

  TTempDir dir;
};
}  // namespace

TEST_F(AreaCountersFile, ClosedAreaGetsItsCountersBackWithoutReadingTheIndex) {
  StoreThree();
  ASSERT_TRUE(fs::exists(CountersFile()));
  const TCounted expected{3, [] {
                            TAreaCounters c;
                            c.UnreadCount = 1;
                            c.ToUserCount = 1;
                            c.UnreadToUserCount = 1;
                            c.UnsentCount = 1;
                            return c;
                          }()};
  EXPECT_EQ(Counted(), expected);

  // The index overwritten in place with as many bytes and its time put back:
  // the area still counts what the file beside it says, so the index was not
  // read.
  const fs::path index = Base().string() + ".PackedIndex";
  struct stat before {};
  ASSERT_EQ(::stat(index.c_str(), &before), 0);
  WriteBytes(index, std::vector<uint8_t>(static_cast<size_t>(before.st_size), 0xEE));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, index.c_str(), times, 0), 0);
  EXPECT_EQ(Counted(), expected);
}

// Each change leaves counters that agree with a count from the index.
TEST_F(AreaCountersFile, CountersAgreeWithTheIndexAfterEveryChange) {
  struct TCase {
    const char* Change;
    std::function<void(AreaCountersFile&)> Make;
    int LastImport;
  };
  const TCase cases[] = {
      {"nothing", [](AreaCountersFile&) {}, -1},
      {"messages appended to the closed area",
       [](AreaCountersFile& t) {
         TArea area("ECHO", t.Base());
         area.AddMessage(AreaMail("four", Unread | ToUser));
         ASSERT_TRUE(area.Flush(false));
       },
       -1},
      {"another import mark", [](AreaCountersFile&) {}, 1},
      {"a damaged file",
       [](AreaCountersFile& t) {
         std::vector<uint8_t> bytes = FileBytes(t.CountersFile());
         bytes[bytes.size() / 2] ^= 0x01;
         WriteBytes(t.CountersFile(), bytes);
       },
       -1},
      {"a file cut short",
       [](AreaCountersFile& t) {
         std::vector<uint8_t> bytes = FileBytes(t.CountersFile());
         bytes.pop_back();
         WriteBytes(t.CountersFile(), bytes);
       },
       -1},
      {"the index rewritten by a purge",
       [](AreaCountersFile& t) {
         TArea area("ECHO", t.Base());
         ASSERT_TRUE(area.Open());
         area.MarkDeleted(0);
         area.Purge();
         // Another program's change: the index is written, the counters
         // beside it stay as they were.
         area.SaveIndex();
         std::vector<uint8_t> kept = FileBytes(t.CountersFile());
         area.Close();
         WriteBytes(t.CountersFile(), kept);
       },
       -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Change);
    std::error_code ec;
    fs::remove_all(dir.Path(), ec);
    fs::create_directories(dir.Path());
    StoreThree();
    Counted();  // keeps the counters for the index as it is
    c.Make(*this);
    const TCounted counted = Counted(c.LastImport);
    EXPECT_EQ(counted, CountedFromIndex(c.LastImport));
  }
}

TEST_F(AreaCountersFile, DeletingTheAreaFilesTakesTheCountersToo) {
  StoreThree();
  TArea area("ECHO", Base());
  area.DeleteAreaFiles();
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  EXPECT_EQ(Counted(), TCounted{});
}
