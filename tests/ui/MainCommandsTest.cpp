#include "ui/main/MainCommands.h"

#include <gtest/gtest.h>

#include "msgbase/storage/AreaType.h"

namespace {
bool On(const TMainWindowState& s, TMainCommand c) { return CommandStates(s)[static_cast<size_t>(c)]; }
}  // namespace

TEST(MainCommandsTest, MessageCommandsFollowAreaAndMessage) {
  using C = TMainCommand;
  TMainWindowState none;
  for (C c : {C::AcDelete, C::AcMarkRead, C::AcShowNext, C::AcMarkAllRead, C::AcUndoDelete})
    EXPECT_FALSE(On(none, c));
  EXPECT_TRUE(On(none, C::AcClose));
  // Next unread goes on to the next area with unread mail from anywhere.
  EXPECT_TRUE(On(none, C::AcShowNextUnread));
  none.CanUndoDelete = true;
  EXPECT_TRUE(On(none, C::AcUndoDelete));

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
  for (C command : {C::AcAreaCatchup, C::AcMaintainAreas}) {
    s.SelectedAreaTypes = {AreaType::Separator};
    EXPECT_FALSE(On(s, command));
    s.SelectedAreaTypes = {AreaType::Separator, AreaType::Netmail};
    EXPECT_TRUE(On(s, command));
    s.SelectedAreaTypes = {};
    EXPECT_FALSE(On(s, command));
  }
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

TEST(MainCommandsTest, WritingCommandsFollowTheAreaAndTheMessageShown) {
  using C = TMainCommand;
  using namespace AreaType;
  auto message = [](uint8_t type, bool own) {
    TMainWindowState s;
    s.HasArea = true;
    s.AreaType = type;
    s.HasMessage = true;
    s.MessageOwn = own;
    return s;
  };
  auto area = [](uint8_t type) {
    TMainWindowState s;
    s.HasArea = true;
    s.AreaType = type;
    return s;
  };
  auto chosen = [](std::vector<uint8_t> types) {
    TMainWindowState s;
    s.SelectedAreaTypes = std::move(types);
    return s;
  };
  const struct {
    TMainWindowState State;
    C Command;
    bool On;
  } cases[] = {
      {area(Netmail), C::AcNewMail, true},          {area(Echomail), C::AcNewMail, true},
      {area(Badmail), C::AcNewMail, false},         {TMainWindowState{}, C::AcNewMail, false},
      {message(Netmail, true), C::AcEditMsg, true}, {message(Netmail, false), C::AcEditMsg, false},
      {message(Dupes, false), C::AcReply, true},    {message(Report, false), C::AcReply, false},
      {message(Badmail, false), C::AcComment, true}, {message(Report, false), C::AcComment, false},
      {message(Report, false), C::AcReplyNetmail, true}, {area(Echomail), C::AcReplyNetmail, false},
      {message(Report, false), C::AcForward, true}, {area(Echomail), C::AcForward, false},
      {chosen({Badmail, Echomail}), C::AcWriteToAreas, true}, {chosen({Badmail, Separator}), C::AcWriteToAreas, false},
      {TMainWindowState{}, C::AcSearchMsg, true},   {area(Echomail), C::AcSearchInMsg, false},
      {message(Echomail, false), C::AcSearchInMsg, true}, {area(Echomail), C::AcContinueSearch, false},
      {message(Netmail, false), C::AcContinueSearch, true},
  };
  for (const auto& c : cases) EXPECT_EQ(On(c.State, c.Command), c.On) << CommandInfo(c.Command).Name;
}

TEST(MainCommandsTest, CommandsStillWaitingForTheirWindowsStayOff) {
  using C = TMainCommand;
  TMainWindowState s;
  s.HasArea = true;
  s.HasMessage = true;
  s.SelectedMessages = 1;
  EXPECT_FALSE(On(s, C::AcPoll)) << "without a mailbox";
  s.CanPoll = true;
  EXPECT_TRUE(On(s, C::AcPoll));
  EXPECT_FALSE(On(s, C::AcPollNode)) << "without a nodelist to choose the node from";
  s.HasNodelist = true;
  EXPECT_TRUE(On(s, C::AcPollNode));
  EXPECT_EQ(CommandInfo(C::AcPollNode).Menu, TMainMenu::Fidonet);
  for (C output : {C::AcSave, C::AcPrint, C::AcExportPkt, C::AcUUDecode, C::AcUseAsAreaLists}) {
    s.SelectedMessages = 1;
    EXPECT_TRUE(On(s, output)) << CommandInfo(output).Name;
    s.SelectedMessages = 0;
    EXPECT_FALSE(On(s, output)) << CommandInfo(output).Name;
  }
  // The contact commands need the address book, and a contact or messages chosen.
  const C contactCommands[] = {C::AcNewContact, C::AcNewContact2, C::AcWriteToContact, C::AcDelContact,
                               C::AcContactProperties, C::AcAddContact};
  for (C contact : contactCommands) EXPECT_FALSE(On(s, contact)) << CommandInfo(contact).Name;
  s.HasAddressBook = true;
  s.SelectedMessages = 0;
  for (C contact : {C::AcNewContact, C::AcNewContact2, C::AcWriteToContact}) EXPECT_TRUE(On(s, contact));
  for (C chosen : {C::AcDelContact, C::AcContactProperties, C::AcAddContact}) EXPECT_FALSE(On(s, chosen));
  s.ContactSelected = true;
  s.SelectedMessages = 2;
  for (C chosen : {C::AcDelContact, C::AcContactProperties, C::AcAddContact}) EXPECT_TRUE(On(s, chosen));
  for (int i = 0; i < MainCommandCount; ++i) {
    const TMainCommandInfo& info = CommandInfo(static_cast<TMainCommand>(i));
    EXPECT_EQ(static_cast<int>(info.Id), i) << info.Name;
  }
}
