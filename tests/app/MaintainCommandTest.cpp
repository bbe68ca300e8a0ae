// "harbinet maintain" in real processes: which areas it maintains, what it
// prints, compaction with --optimise and the refused command lines.
#include <gtest/gtest.h>

#include "BaseProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "msgbase/StoredMessage.h"

namespace fs = std::filesystem;

namespace {
// RU.FIDO keeps at most 2 messages and holds 5 read ones and 1 unread one
// (the oldest); QUIET holds 5 read ones but takes no part in automatic
// maintenance.
void CreateProfile(const fs::path& home) {
  TBaseProfile profile(home);
  for (const char* name : {"RU.FIDO", "QUIET"}) {
    TArea* area = &profile.AddEcho(name, [name](TAreaSettings& s) {
      s.ApplyAge = false;
      s.MaxNumber = 2;
      s.Maintain = std::string(name) == "RU.FIDO";
    });
    for (int i = 0; i < 6; ++i) {
      auto mail = std::make_unique<TMail>(StoredBytes(std::string(2000, static_cast<char>('a' + i))), TMailHeader{});
      mail->Header.Status = i == 0 ? MailStatus::Unread : 0;
      area->AddMessage(std::move(mail));
    }
    ASSERT_TRUE(area->Flush(false));
  }
  profile.Save();
}
}  // namespace

TEST(MaintainCommand, MaintainsTheAreasThatAskForItOrTheNamedOnes) {
  TTempDir home;
  CreateProfile(home.Path());
  // A dry run says what would go and takes nothing away.
  TProcessResult dry = Harbinet(home.Path(), {"maintain", "--dry-run"});
  ASSERT_EQ(dry.Status, 0) << dry.Err;
  EXPECT_NE(dry.Out.find("RU.FIDO: 4 Nachrichten würden entfernt\n"), std::string::npos) << dry.Out;
  EXPECT_EQ(dry.Out.find("QUIET"), std::string::npos) << dry.Out;
  EXPECT_NE(Harbinet(home.Path(), {"area", "list"}).Out.find("RU.FIDO  echomail            6          1\n"),
            std::string::npos);
  TProcessResult all = Harbinet(home.Path(), {"maintain"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  EXPECT_NE(all.Out.find("RU.FIDO: 4 Nachrichten entfernt, "), std::string::npos) << all.Out;
  EXPECT_EQ(all.Out.find("QUIET"), std::string::npos) << all.Out;
  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  EXPECT_NE(list.Out.find("RU.FIDO  echomail            2          1\n"), std::string::npos) << list.Out;
  EXPECT_NE(list.Out.find("QUIET    echomail            6          1\n"), std::string::npos) << list.Out;

  // Named, with compaction: the space of the removed messages comes back.
  const auto before = fs::file_size(home.Path() / "Msgbase/QUIET.PackedBody");
  TProcessResult named = Harbinet(home.Path(), {"maintain", "--optimize", "quiet"});
  ASSERT_EQ(named.Status, 0) << named.Err;
  EXPECT_NE(named.Out.find("QUIET: 4 Nachrichten entfernt, "), std::string::npos) << named.Out;
  EXPECT_EQ(named.Out.find("RU.FIDO"), std::string::npos) << named.Out;
  EXPECT_LT(fs::file_size(home.Path() / "Msgbase/QUIET.PackedBody"), before);
  EXPECT_EQ(named.Out.find(" 0 Bytes frei"), std::string::npos) << named.Out;
}

TEST(MaintainCommand, RefusesUnknownAreasAndSwitches) {
  TTempDir home;
  CreateProfile(home.Path());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"maintain", "RU.FIDO", "NOWHERE"}, 1, "Es gibt keine Area \"NOWHERE\""},
      {{"maintain", "--optimized"}, 2, "Aufruf: harbinet maintain [--dry-run] [--optimise|--optimize] [AREA ...]"},
  };
  for (const Case& c : cases) {
    TProcessResult result = Harbinet(home.Path(), c.args);
    EXPECT_EQ(result.Status, c.status) << c.args.back();
    EXPECT_NE(result.Err.find(c.error), std::string::npos) << result.Err;
    EXPECT_TRUE(result.Out.empty()) << result.Out;
  }
  // Nothing was removed on the way.
  EXPECT_NE(Harbinet(home.Path(), {"area", "list"}).Out.find("RU.FIDO  echomail            6          1\n"),
            std::string::npos);
}
