#include "ui/main/MainCommands.h"

#include <gtest/gtest.h>

#include "msgbase/storage/AreaType.h"

namespace {
bool On(const TMainWindowState& s, TMainCommand c) { return CommandStates(s)[static_cast<size_t>(c)]; }
}  // namespace

TEST(MainCommandsTest, MessageCommandsFollowAreaAndMessage) {
  using C = TMainCommand;
  TMainWindowState none;
  for (C c : {C::AcDelete, C::AcMarkRead, C::AcShowNextUnread, C::AcMarkAllRead}) EXPECT_FALSE(On(none, c));
  EXPECT_TRUE(On(none, C::AcClose));

  TMainWindowState echo;
  echo.HasArea = true;
  echo.AreaType = AreaType::Echomail;
  echo.AreaMessages = 3;
  EXPECT_TRUE(On(echo, C::AcShowNextUnread));
  EXPECT_TRUE(On(echo, C::AcMarkAllRead));
  EXPECT_FALSE(On(echo, C::AcDelete));
  echo.HasMessage = true;
  echo.SelectedMessages = 2;
  EXPECT_TRUE(On(echo, C::AcDelete));
  EXPECT_TRUE(On(echo, C::AcMarkUnread));
  echo.AreaType = AreaType::Report;
  EXPECT_TRUE(On(echo, C::AcDelete));
}

TEST(MainCommandsTest, FolderCommandsFollowTheSelectedAreaTypes) {
  using C = TMainCommand;
  TMainWindowState s;
  s.SelectedAreaTypes = {AreaType::Separator};
  EXPECT_FALSE(On(s, C::AcAreaCatchup));
  s.SelectedAreaTypes = {AreaType::Separator, AreaType::Netmail};
  EXPECT_TRUE(On(s, C::AcAreaCatchup));
  s.SelectedAreaTypes = {};
  EXPECT_FALSE(On(s, C::AcAreaCatchup));
  EXPECT_FALSE(On(s, C::AcAreaProperties));

  // Deleting needs an area that is not one of the fixed ones; properties one area.
  s.SelectedAreaTypes = {AreaType::Netmail, AreaType::Badmail, AreaType::Dupes, AreaType::Report};
  EXPECT_FALSE(On(s, C::AcAreaDelete));
  s.SelectedAreaTypes.push_back(AreaType::Echomail);
  EXPECT_TRUE(On(s, C::AcAreaDelete));
  EXPECT_FALSE(On(s, C::AcAreaProperties));
  s.SelectedAreaTypes = {AreaType::Internal};
  EXPECT_TRUE(On(s, C::AcAreaProperties));
  EXPECT_TRUE(On(s, C::AcFolderProperties));
  EXPECT_TRUE(On(s, C::AcNewFolder));
}

TEST(MainCommandsTest, OptionsNeedTheSettingsWindow) {
  TMainWindowState s;
  EXPECT_FALSE(On(s, TMainCommand::AcOptions));
  s.HasSettingsWindow = true;
  EXPECT_TRUE(On(s, TMainCommand::AcOptions));
}

TEST(MainCommandsTest, EnablingRulesOfCommandsStillWaitingForTheirWindows) {
  // The rules hold already; the commands stay off until their work exists.
  using C = TMainCommand;
  TMainWindowState s;
  s.HasArea = true;
  s.AreaType = AreaType::Netmail;
  s.HasMessage = true;
  EXPECT_FALSE(CommandAvailable(C::AcReply));
  EXPECT_FALSE(On(s, C::AcReply));
  EXPECT_FALSE(On(s, C::AcEditMsg));
  for (int i = 0; i < MainCommandCount; ++i) {
    const TMainCommandInfo& info = CommandInfo(static_cast<TMainCommand>(i));
    EXPECT_EQ(static_cast<int>(info.Id), i) << info.Name;
  }
}
