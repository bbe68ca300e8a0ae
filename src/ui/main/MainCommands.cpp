#include "ui/main/MainCommands.h"

#include <algorithm>
#include <array>

#include "msgbase/storage/AreaType.h"

namespace {
using C = TMainCommand;
using M = TMainMenu;

constexpr std::array<TMainCommandInfo, MainCommandCount> Commands{{
    {C::AcNewMail, "AcNewMail", u"&Nachricht", "Ctrl+N", M::File, false},
    {C::AcNewFolder, "AcNewFolder", u"Neuer Nachrichten&ordner ...", "", M::File, false},
    {C::AcNewContact2, "AcNewContact2", u"&Kontakt ...", "", M::File, false},
    {C::AcNewContact, "AcNewContact", u"Neuer Kontakt ...", "", M::Contacts, false},
    {C::AcSave, "AcSave", u"Nachrichten als &Textdatei (.txt) ...", "Ctrl+S", M::File, false},
    {C::AcExportPkt, "AcExportPkt", u"Nachrichten als Fidonet &Mailpaket (.pkt) ...", "", M::File, false},
    {C::AcPrint, "AcPrint", u"&Drucken ...", "Ctrl+P", M::File, false},
    {C::AcOptions, "AcOptions", u"&Optionen ...", "", M::File, false},
    {C::AcClose, "AcClose", u"&Beenden", "Ctrl+Q", M::File, false},
    {C::AcRight, "AcRight", u"&Rechts", "", M::View, true},
    {C::AcBottom, "AcBottom", u"&Unten", "", M::View, true},
    {C::MnShowList, "MnShowList", u"&Liste", "Ctrl+1", M::View, true},
    {C::MnShowTree, "MnShowTree", u"&Themen", "Ctrl+2", M::View, true},
    {C::AcChangeViewStyle, "AcChangeViewStyle", u"&Ansicht", "Ctrl+T", M::View, false},
    {C::AcShowTextStyles, "AcShowTextStyles", u"Text&styles", "", M::View, true},
    {C::AcToggleKludges, "AcToggleKludges", u"&Kludges", "Ctrl+K", M::View, true},
    {C::AcToggleROT13, "AcToggleROT13", u"R&OT-13", "", M::View, true},
    {C::AcExpandDown, "AcExpandDown", u"Ab hier &ausklappen", "Ctrl+*", M::View, false},
    {C::AcInfo, "AcInfo", u"&Info", "", M::Help, false},
    {C::AcShowKeys, "AcShowKeys", u"&Tastenkürzel", "F1", M::Help, false},
    {C::AcMailerSettings, "AcMailerSettings", u"&Mailereinstellungen ...", "", M::Fidonet, false},
    {C::AcShowInbound, "AcShowInbound", u"Show Inbound in Explorer", "", M::Fidonet, false},
    {C::AcShowOutbound, "AcShowOutbound", u"Show Outbound in Explorer", "", M::Fidonet, false},
    {C::AcShowFileBase, "AcShowFileBase", u"Show Filebase in Explorer", "", M::Fidonet, false},
    {C::AcUndoDelete, "AcUndoDelete", u"&Löschen rückgängig", "Ctrl+Z", M::Edit, false},
    {C::AcSearchMsg, "AcSearchMsg", u"Nachrichten &suchen ...", "Ctrl+Shift+F", M::Edit, false},
    {C::AcSearchInMsg, "AcSearchInMsg", u"Suchen in aktueller Nachricht ...", "Ctrl+F", M::Edit, false},
    {C::AcContinueSearch, "AcContinueSearch", u"&Weitersuchen", "F3", M::Edit, false},
    {C::AcCopy, "AcCopy", u"&Kopieren", "Ctrl+C", M::Edit, false},
    {C::AcSelectAll, "AcSelectAll", u"&Alles markieren", "Ctrl+A", M::Edit, false},
    {C::AcMarkRead, "AcMarkRead", u"Als &gelesen markieren", "Ctrl+G", M::Edit, false},
    {C::AcMarkUnread, "AcMarkUnread", u"Als &ungelesen markieren", "Ctrl+U", M::Edit, false},
    {C::AcMarkAllRead, "AcMarkAllRead", u"Alle als gelesen markieren", "Ctrl+Shift+G", M::Edit, false},
    {C::AcSetEncoding, "AcSetEncoding", u"Aktuelle Textcodierung zuweisen", "", M::Edit, false},
    {C::AcResetEncoding, "AcResetEncoding", u"Textcodierung zurücksetzen", "", M::Edit, false},
    {C::AcUUDecode, "AcUUDecode", u"UUDecode", "", M::Message, false},
    {C::AcDelete, "AcDelete", u"&Löschen", "Del", M::Message, false},
    {C::AcEditMsg, "AcEditMsg", u"Ä&ndern", "Ctrl+E", M::Message, false},
    {C::AcReply, "AcReply", u"&Antworten", "Ctrl+R", M::Message, false},
    {C::AcReplyNetmail, "AcReplyNetmail", u"Antworten als &Netmail", "Ctrl+Shift+R", M::Message, false},
    {C::AcComment, "AcComment", u"&Kommentieren", "", M::Message, false},
    {C::AcForward, "AcForward", u"&Weiterleiten", "Ctrl+W", M::Message, false},
    {C::AcAddContact, "AcAddContact", u"Absender zum Adressbuch hinzufügen", "", M::Message, false},
    {C::AcUseAsAreaList, "AcUseAsAreaList", u"Als Arealiste verwenden", "", M::Message, false},
    {C::AcUseAsAreaLists, "AcUseAsAreaLists", u"Als Arealisten verwenden", "", M::Message, false},
    {C::AcRequestFilesFromMsg, "AcRequestFilesFromMsg", u"Dateien aus Nachricht anfordern", "", M::Message, false},
    {C::AcFilterSender, "AcFilterSender", u"Absender zukünftig filtern", "", M::Message, false},
    {C::AcFilterSubject, "AcFilterSubject", u"Betreff zukünftig filtern", "", M::Message, false},
    {C::AcShowFirst, "AcShowFirst", u"&Erste Nachricht", "Ctrl+Home", M::Message, false},
    {C::AcShowLast, "AcShowLast", u"&Letzte Nachricht", "Ctrl+End", M::Message, false},
    {C::AcShowPrevious, "AcShowPrevious", u"&Vorherige Nachricht", "Ctrl+Left", M::Message, false},
    {C::AcShowNext, "AcShowNext", u"N&ächste Nachricht", "Ctrl+Right", M::Message, false},
    {C::AcShowNextToSysop, "AcShowNextToSysop", u"Nächste Nachricht an &Sie", "Ctrl+Shift+N", M::Message, false},
    {C::AcShowNextUnread, "AcShowNextUnread", u"Nächste &ungelesene Nachricht", "Space", M::Message, false},
    {C::AcShowNextUnreadToSysop, "AcShowNextUnreadToSysop", u"Nächste ungelesene Nachricht an Sie", "Ctrl+Space",
     M::Message, false},
    {C::AcNextArea, "AcNextArea", u"Nächste A&rea", "Ctrl+Down", M::Message, false},
    {C::AcNextUnreadArea, "AcNextUnreadArea", u"Nächste Area mit ungelesenen Nachrichten", "Ctrl+Shift+Down",
     M::Message, false},
    {C::AcWriteToAreas, "AcWriteToAreas", u"Neue Mail", "", M::Folder, false},
    {C::AcMaintainAreas, "AcMaintainAreas", u"Aufräumen", "", M::Folder, false},
    {C::AcAreaCatchup, "AcAreaCatchup", u"Alles als gelesen markieren", "", M::Folder, false},
    {C::AcAreaDelete, "AcAreaDelete", u"Nachrichtenordner &löschen", "", M::Folder, false},
    {C::AcAreaProperties, "AcAreaProperties", u"Eigenschaften ...", "", M::Folder, false},
    {C::AcFolderProperties, "AcFolderProperties", u"Eigenschaften ...", "", M::Folder, false},
    {C::AcAddSeparator, "AcAddSeparator", u"&Trennlinie anfügen", "", M::Folder, false},
    {C::AcSortAreas, "AcSortAreas", u"Areas &sortieren", "", M::Folder, false},
    {C::AcImport, "AcImport", u"&Import", "F9", M::Fidonet, false},
    {C::AcExport, "AcExport", u"&Export", "F10", M::Fidonet, false},
    {C::AcPoll, "AcPoll", u"&Pollen ...", "F11", M::Fidonet, false},
    {C::AcPollNode, "AcPollNode", u"Pollen bei N&ode ...", "Shift+F11", M::Fidonet, false},
    {C::AcRequestFile, "AcRequestFile", u"&Request ...", "", M::Fidonet, false},
    {C::AcHatch, "AcHatch", u"&Hatchen ...", "", M::Fidonet, false},
    {C::AcShowNodelistSearch, "AcShowNodelistSearch", u"&Nodelistensuche ...", "Ctrl+L", M::Fidonet, false},
    {C::AcProcessLists, "AcProcessLists", u"Nodelisten &verarbeiten", "", M::Fidonet, false},
    {C::AcShowEchoAreaMananger, "AcShowEchoAreaMananger", u"E&choareamanager ...", "", M::Fidonet, false},
    {C::AcShowFileAreaMananger, "AcShowFileAreaMananger", u"&Filearemanager ...", "", M::Fidonet, false},
    {C::AcWriteToContact, "AcWriteToContact", u"Neue Nachricht an Kontakt", "", M::Contacts, false},
    {C::AcDelContact, "AcDelContact", u"Kontakt löschen", "", M::Contacts, false},
    {C::AcContactProperties, "AcContactProperties", u"Eigenschaften ...", "", M::Contacts, false},
    {C::AcRemoveFromOutbound, "AcRemoveFromOutbound", u"&Nicht senden", "", M::Fidonet, false},
    {C::AcRescan, "AcRescan", u"Rescan", "", M::Fidonet, false},
}};

constexpr std::array<TMainMenuInfo, MainMenuCount> Menus{{
    {M::File, "MnFile", u"&Datei"},
    {M::Edit, "MnEdit", u"&Bearbeiten"},
    {M::View, "MnView", u"&Ansicht"},
    {M::Message, "MnMessage", u"&Nachricht"},
    {M::Folder, "MnFolder", u"&Ordner"},
    {M::Fidonet, "MnFidonet", u"&Fidonet"},
    {M::Contacts, "MnContacts", u"&Kontakte"},
    {M::Help, "MnHelp", u"&Hilfe"},
}};

bool AnyType(const std::vector<uint8_t>& types, bool (*accept)(uint8_t)) {
  return std::any_of(types.begin(), types.end(), accept);
}
}  // namespace

const TMainCommandInfo& CommandInfo(TMainCommand command) { return Commands[static_cast<size_t>(command)]; }

const TMainMenuInfo& MenuInfo(TMainMenu menu) { return Menus[static_cast<size_t>(menu)]; }

bool CommandAvailable(TMainCommand command) {
  switch (command) {
    case C::AcNewFolder: case C::AcOptions: case C::AcClose: case C::AcRight: case C::AcBottom:
    case C::MnShowList: case C::MnShowTree: case C::AcChangeViewStyle: case C::AcShowTextStyles:
    case C::AcToggleKludges: case C::AcToggleROT13: case C::AcExpandDown: case C::AcInfo: case C::AcShowKeys: case C::AcShowInbound:
    case C::AcShowOutbound: case C::AcShowFileBase: case C::AcCopy: case C::AcSelectAll: case C::AcMarkRead:
    case C::AcMarkUnread: case C::AcMarkAllRead: case C::AcSetEncoding: case C::AcResetEncoding: case C::AcDelete:
    case C::AcUndoDelete:
    case C::AcShowFirst: case C::AcShowLast: case C::AcShowPrevious: case C::AcShowNext: case C::AcShowNextToSysop:
    case C::AcShowNextUnread: case C::AcShowNextUnreadToSysop: case C::AcNextArea: case C::AcNextUnreadArea: case C::AcAreaCatchup: case C::AcMaintainAreas:
    case C::AcAreaDelete: case C::AcAreaProperties: case C::AcFolderProperties: case C::AcImport:
    case C::AcAddSeparator: case C::AcSortAreas:
    case C::AcNewMail: case C::AcWriteToAreas: case C::AcReply: case C::AcReplyNetmail: case C::AcComment:
    case C::AcForward: case C::AcEditMsg: case C::AcExport: case C::AcPoll: case C::AcPollNode: case C::AcRemoveFromOutbound:
    case C::AcRescan:
    case C::AcShowNodelistSearch: case C::AcShowEchoAreaMananger: case C::AcShowFileAreaMananger:
    case C::AcMailerSettings: case C::AcHatch: case C::AcProcessLists:
    case C::AcRequestFile: case C::AcRequestFilesFromMsg:
    case C::AcSearchMsg: case C::AcSearchInMsg: case C::AcContinueSearch:
    case C::AcSave: case C::AcExportPkt: case C::AcPrint: case C::AcUUDecode:
    case C::AcUseAsAreaList: case C::AcUseAsAreaLists:
    case C::AcNewContact2: case C::AcNewContact: case C::AcAddContact: case C::AcWriteToContact:
    case C::AcDelContact: case C::AcContactProperties:
    case C::AcFilterSender: case C::AcFilterSubject:
      return true;
    default:
      return false;
  }
}

TMainCommandStates CommandStates(const TMainWindowState& s) {
  using namespace AreaType;
  const bool message = s.HasMessage;
  const bool selection = s.SelectedMessages > 0;
  const bool replyArea = s.AreaType == Echomail || s.AreaType == Badmail || s.AreaType == Dupes ||
                         s.AreaType == Netmail;
  auto rule = [&](TMainCommand c) -> bool {
    switch (c) {
      case C::AcNewMail: return s.HasArea && (s.AreaType == Echomail || s.AreaType == Netmail);
      case C::AcEditMsg: return message && s.MessageOwn;
      case C::AcReply: case C::AcComment: return message && s.HasArea && replyArea;
      case C::AcReplyNetmail: case C::AcForward: case C::AcUseAsAreaList: case C::AcRequestFilesFromMsg:
      case C::AcFilterSender: case C::AcFilterSubject: case C::AcSearchInMsg: case C::AcContinueSearch:
        return message;
      case C::AcDelete: case C::AcMarkRead: case C::AcMarkUnread: case C::AcSave: case C::AcExportPkt:
      case C::AcPrint: case C::AcSetEncoding: case C::AcResetEncoding: case C::AcUUDecode:
      case C::AcUseAsAreaLists:
        return selection;
      case C::AcAddContact: return selection && s.HasAddressBook;
      case C::AcNewContact2: case C::AcNewContact: case C::AcWriteToContact: return s.HasAddressBook;
      case C::AcMarkAllRead: case C::AcShowFirst: case C::AcShowLast: case C::AcShowPrevious:
      case C::AcShowNext: case C::AcShowNextToSysop: case C::AcShowNextUnreadToSysop:
        return s.HasArea && s.AreaMessages > 0;
      // Also from an empty area it goes on to the next area with unread mail.
      case C::AcShowNextUnread: return true;
      case C::AcExpandDown: return s.ThreadView && s.HasArea;
      case C::AcAreaDelete:
        return AnyType(s.SelectedAreaTypes, [](uint8_t t) {
          return t != Badmail && t != Dupes && t != Netmail && t != Report && t != Prototype;
        });
      case C::AcMaintainAreas: case C::AcAreaCatchup:
        return AnyType(s.SelectedAreaTypes, [](uint8_t t) { return t != Separator; });
      case C::AcWriteToAreas:
        return AnyType(s.SelectedAreaTypes, [](uint8_t t) {
          return t != Badmail && t != Dupes && t != Separator && t != Report && t != Prototype;
        });
      case C::AcAreaProperties: case C::AcFolderProperties:
        return s.SelectedAreaTypes.size() == 1 && s.SelectedAreaTypes[0] != Separator;
      case C::AcRemoveFromOutbound: return s.OutboundRowSelected;
      case C::AcDelContact: case C::AcContactProperties: return s.HasAddressBook && s.ContactSelected;
      case C::AcImport: return s.CanImport;
      case C::AcExport: return s.CanExport;
      case C::AcPoll: return s.CanPoll;
      case C::AcPollNode: return s.CanPoll && s.HasNodelist;
      case C::AcShowNodelistSearch: return s.HasNodelist;
      case C::AcOptions: return s.HasSettingsWindow;
      case C::AcUndoDelete: return s.CanUndoDelete;
      default: return true;
    }
  };
  TMainCommandStates states;
  for (int i = 0; i < MainCommandCount; ++i) {
    auto c = static_cast<TMainCommand>(i);
    states[static_cast<size_t>(i)] = CommandAvailable(c) && rule(c);
  }
  return states;
}
