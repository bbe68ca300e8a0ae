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
