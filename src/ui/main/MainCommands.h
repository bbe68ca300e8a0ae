#pragma once
// The commands of the main window: names, German captions (the built-in
// texts; the window's language resource translates them by name), shortcuts,
// the menu each belongs to, and whether each is enabled, decided by one function
// of the window's state so the rules test without a window.
#include <bitset>
#include <cstdint>
#include <vector>

enum class TMainCommand : int {
  // file, view and program
  AcNewMail, AcNewFolder, AcNewContact2, AcNewContact, AcSave, AcExportPkt, AcPrint, AcOptions, AcClose,
  AcRight, AcBottom, MnShowList, MnShowTree, AcChangeViewStyle, AcShowTextStyles, AcToggleKludges,
  AcToggleROT13, AcExpandDown, AcInfo, AcShowKeys, AcMailerSettings, AcShowInbound, AcShowOutbound, AcShowFileBase,
  // edit and message
  AcUndoDelete, AcSearchMsg, AcSearchInMsg, AcContinueSearch, AcCopy, AcSelectAll, AcMarkRead, AcMarkUnread,
  AcMarkAllRead, AcSetEncoding, AcResetEncoding, AcUUDecode, AcDelete, AcEditMsg, AcReply, AcReplyNetmail,
  AcComment, AcForward, AcAddContact, AcUseAsAreaList, AcUseAsAreaLists, AcRequestFilesFromMsg,
  AcFilterSender, AcFilterSubject, AcShowFirst, AcShowLast, AcShowPrevious, AcShowNext, AcShowNextToSysop,
  AcShowNextUnread, AcShowNextUnreadToSysop, AcNextArea, AcNextUnreadArea,
  // folder tree
  AcWriteToAreas, AcMaintainAreas, AcAreaCatchup, AcAreaDelete, AcAreaProperties, AcFolderProperties,
  AcAddSeparator, AcSortAreas,
  // Fidonet
  AcImport, AcExport, AcPoll, AcPollNode, AcRequestFile, AcHatch, AcShowNodelistSearch, AcProcessLists,
  AcShowEchoAreaMananger, AcShowFileAreaMananger,
  // contacts and outbound
  AcWriteToContact, AcDelContact, AcContactProperties, AcRemoveFromOutbound, AcRescan,
  Count
};
inline constexpr int MainCommandCount = static_cast<int>(TMainCommand::Count);

enum class TMainMenu { File, Edit, View, Message, Folder, Fidonet, Contacts, Help, Count };
inline constexpr int MainMenuCount = static_cast<int>(TMainMenu::Count);

// A menu of the menu bar: its object name and German title.
struct TMainMenuInfo {
  TMainMenu Id;
  const char* Name;
  const char16_t* Caption;
};

const TMainMenuInfo& MenuInfo(TMainMenu menu);

struct TMainCommandInfo {
  TMainCommand Id;
  const char* Name;        // the action's name, also its object name
  const char16_t* Caption; // German caption; "&" marks the accelerator
  const char* Shortcut;    // portable key sequence text, empty for none
  TMainMenu Menu;
  bool Checkable;
};

const TMainCommandInfo& CommandInfo(TMainCommand command);

// What command enabling depends on.
struct TMainWindowState {
  bool HasArea = false;
  uint8_t AreaType = 0;
  bool HasMessage = false;      // a message is current (shown)
  bool MessageOwn = false;      // ... and it is the user's own
  int SelectedMessages = 0;     // rows selected in the active message view
  int AreaMessages = 0;         // messages in the current area
  bool ThreadView = false;
  std::vector<uint8_t> SelectedAreaTypes;  // types of the areas selected in the folder tree
  bool OutboundRowSelected = false;
  bool ContactSelected = false;
  bool HasAddressBook = false;  // the contacts view shows an address book
  bool CanImport = false;  // the window knows how to set up an import
  bool CanExport = false;  // ... and an export
  bool CanPoll = false;    // ... and a poll: a mailbox exists
  bool HasNodelist = false;  // it has a nodelist reader
  bool HasSettingsWindow = false;
  bool CanUndoDelete = false;  // the shown area's last delete can be taken back
};

// Commands whose work is built into this program version; the others are
// shown but stay disabled until the part of the program they start exists.
bool CommandAvailable(TMainCommand command);

using TMainCommandStates = std::bitset<MainCommandCount>;
TMainCommandStates CommandStates(const TMainWindowState& state);
