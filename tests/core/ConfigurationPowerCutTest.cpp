// The configuration saved while the power goes: the next start reads the
// old or the new configuration, never a mixture or nothing, and a save that
// reported success is the one read.
#include <gtest/gtest.h>

#include "PowerCutDisk.h"
#include "TempDir.h"
#include "core/Errors.h"
#include "core/WinRegistry.h"

namespace {
namespace fs = std::filesystem;

void Fill(TWinRegistry& store, const std::string& version) {
  store.WriteString("Names", "Version", version);
  for (int i = 0; i < 50; ++i) store.WriteInteger("Areas\\" + std::to_string(i), "Size", i * (version == "new" ? 2 : 1));
}

// Saves the new configuration over the old one with the power going after
// `cut` changes (-1: never); what Save did and how many changes it made.
struct TAttempt {
  bool Saved = false;
  long Operations = 0;
  std::string Version;  // as read after the restore
};

TAttempt SaveCutAfter(long cut) {
  TTempDir dir;
  const fs::path file = dir.Path() / "harbinet.reg";
  TWinRegistry old;
  Fill(old, "old");
  old.Save(file);
  TAttempt attempt;
  TPowerCutDisk disk(dir.Path());
  disk.CutAfter(cut);
  {
    TDiskOverride use(disk);
    TWinRegistry changed;
    Fill(changed, "new");
    try {
      changed.Save(file);
      attempt.Saved = true;
    } catch (const EHarbinet&) {
    }
  }
  attempt.Operations = disk.Operations();
  disk.Restore();
  TWinRegistry loaded;
  try {
    loaded.Load(file);
  } catch (const EHarbinet& e) {
    attempt.Version = std::string("unreadable: ") + e.what();
    return attempt;
  }
  attempt.Version = loaded.ReadString("Names", "Version", "");
  TWinRegistry expected;
  Fill(expected, attempt.Version);
  for (int i = 0; i < 50; ++i) {
    const std::string key = "Areas\\" + std::to_string(i);
    EXPECT_EQ(loaded.ReadInteger(key, "Size", -1), expected.ReadInteger(key, "Size", -2)) << "cut after " << cut;
  }
  return attempt;
}
}  // namespace

TEST(ConfigurationPowerCut, TheNextStartReadsTheOldOrTheNewConfigurationAndAFinishedSaveIsKept) {
  const long operations = SaveCutAfter(-1).Operations;
  ASSERT_GT(operations, 0);
  for (long cut : CutPoints(operations)) {
    const TAttempt attempt = SaveCutAfter(cut);
    EXPECT_TRUE(attempt.Version == "old" || attempt.Version == "new") << "cut after " << cut << ": " << attempt.Version;
    if (attempt.Saved) {
      EXPECT_EQ(attempt.Version, "new") << "cut after " << cut;
    }
    if (HasFailure()) break;
  }
}
