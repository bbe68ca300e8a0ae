// The folder tree model: default placement, rebuilding, the folder
// commands, drag and drop, and the layout file across restarts and damage.
#include "ui/main/FolderTreeModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QMimeData>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "core/UserNotifier.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaList.h"

namespace fs = std::filesystem;

namespace {

// Records messages instead of showing them; AskYesNo returns Answer, true by default, so
// confirmations go ahead.
class TRecordingNotifier : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors.push_back(QString::fromStdU16String(text)); }
  bool AskYesNo(const std::u16string& text) override {
    Questions.push_back(QString::fromStdU16String(text));
    return Answer;
  }
  QStringList Errors, Questions;
  bool Answer = true;
};

// Fails the running test on every warning of the model tester.
class TTesterWarnings {
public:
  // The handler is installed for the object's lifetime only, so it must be built before the model
  // tester and outlive it.
  TTesterWarnings() { previous_ = qInstallMessageHandler(Handler); }
  ~TTesterWarnings() { qInstallMessageHandler(previous_); }

private:
  // Warnings, critical and fatal messages become test failures; debug and info output passes
  // through.
  static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) ADD_FAILURE() << text.toStdString();
  }
  QtMessageHandler previous_;
};

// The tree in one line: folders as name[children], areas as name=AREA.
std::string Dump(const TFolderNode& node) {
  std::string out;
  // Folders recurse as name[children]; an area adds =AREA only when its shown name differs from
  // the area's own, so FIDO.GER prints alone but Netmail prints as Netmail=NETMAIL.
  for (size_t i = 0; i < node.Children.size(); ++i) {
    const TFolderNode& child = *node.Children[i];
    if (i > 0) out += ",";
    out += child.Name.toStdString();
    if (child.IsFolder()) out += "[" + Dump(child) + "]";
    else if (child.Name.toStdString() != child.Area->Name()) out += "=" + child.Area->Name();
  }
  return out;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary, so a test can plant exactly the bytes of a damaged or hand-made layout.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class FolderTreeModel : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(Dir());
    // Boss is active and Sleeper is not; as DefaultTree shows, the last argument of
    // AddAreaSilently ties an echo to the uplink at that position, and -1 to none.
    AddLink(u"Boss", true);
    AddLink(u"Sleeper", false);
    areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas.AddAreaSilently("BAD", "BADMAIL", AreaType::Badmail, -1);
    areas.AddAreaSilently("DUPES", "DUPES", AreaType::Dupes, -1);
    areas.AddAreaSilently("REPORT", "REPORT", AreaType::Report, -1);
    areas.AddAreaSilently("FIDO.GER", "FIDO.GER", AreaType::Echomail, 0);
    // The separator gets no node in DefaultTree.
    areas.AddSeparator();
    areas.AddAreaSilently("OLD.ECHO", "OLD.ECHO", AreaType::Echomail, 1);
    areas.AddAreaSilently("LOST.ECHO", "LOST.ECHO", AreaType::Echomail, -1);
    areas.AddAreaSilently("NOTES", "NOTES", AreaType::Internal, -1);
    areas.AddAreaSilently("MAILS", "MAILS", AreaType::Email, -1);
  }

  fs::path Dir() const { return fs::path(dir.path().toStdString()); }
  fs::path LayoutFile() const { return Dir() / TFolderTreeModel::LayoutFileName; }

  void AddLink(const std::u16string& name, bool active) {
    auto link = TLinkList::NewDefaultLink();
    link->Name = name;
    link->Active = active;
    uplinks.AddLink(std::move(link));
  }

  // Each call builds a new model on the same layout file, which stands for a program restart.
  std::unique_ptr<TFolderTreeModel> Loaded() {
    auto model = std::make_unique<TFolderTreeModel>(areas, uplinks, LayoutFile(), notifier);
    model->Load();
    return model;
  }

  // Searches depth first by shown text: a node comes before its children, and an earlier sibling's
  // whole subtree before later siblings. The first match wins and an invalid index means not
  // found.
  QModelIndex Find(const TFolderTreeModel& model, const QString& name, const QModelIndex& parent = {}) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
      QModelIndex index = model.index(row, 0, parent);
      if (index.data().toString() == name) return index;
      QModelIndex inner = Find(model, name, index);
      if (inner.isValid()) return inner;
    }
    return {};
  }

  // The caller owns the returned data; a name that is not found adds an invalid index to the list.
  std::unique_ptr<QMimeData> Dragged(TFolderTreeModel& model, const QStringList& names) {
    QModelIndexList indexes;
    for (const QString& name : names) indexes << Find(model, name);
    return std::unique_ptr<QMimeData>(model.mimeData(indexes));
  }

  QTemporaryDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TRecordingNotifier notifier;
};

// The default placement for the fixture's areas when no layout file exists.
const char* const DefaultTree =
    "Fidonet Ordner[Netmail=NETMAIL,Nicht zuzuordnen=BAD,Echomail von Boss[FIDO.GER],"
    "Echomail von Sleeper[OLD.ECHO],Echomail ohne Uplink[LOST.ECHO]],"
    "Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT],Eigene Ordner[NOTES],MAILS";

TEST_F(FolderTreeModel, PlacesEveryAreaByKindAndUplinkAndSavesTheLayout) {
  auto model = Loaded();
  EXPECT_EQ(Dump(model->Root()), DefaultTree);
  EXPECT_TRUE(notifier.Errors.isEmpty());

  const std::string file = ReadFile(LayoutFile());
  // rfind from position 0 returns 0 only when the file starts with the XML declaration.
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\"", 0), 0u);
  EXPECT_NE(file.find("<folderlayout>\n  <folder name=\"Fidonet Ordner\">\n    <area name=\"Netmail\" "
                      "areaname=\"NETMAIL\"/>"),
            std::string::npos)
      << file;

  EXPECT_EQ(model->AreaDisplayName(*areas.FindByName("BAD")), "Nicht zuzuordnen");
  EXPECT_EQ(model->AreaDisplayName(*areas.FindByName("FIDO.GER")), "FIDO.GER");
  EXPECT_EQ(model->AreaAt(model->IndexOfArea(areas.FindByName("NOTES"))), areas.FindByName("NOTES"));
}

TEST_F(FolderTreeModel, PassesTheModelTesterThroughEveryChange) {
  TTesterWarnings warnings;
  auto model = std::make_unique<TFolderTreeModel>(areas, uplinks, LayoutFile(), notifier);
  // Warning mode makes the tester report through Qt messages, which the TTesterWarnings handler
  // above turns into failures.
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  model->Load();
  QModelIndex added = model->AddFolder(Find(*model, "Eigene Ordner"));
  EXPECT_TRUE(model->setData(added, "Zeta"));
  model->SortFolder(Find(*model, "Fidonet Ordner"));
  auto drag = Dragged(*model, {"Echomail von Boss", "MAILS"});
  EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, Find(*model, "Zeta")));
  model->DeleteFolder(Find(*model, "Fidonet Ordner"));
  areas.Delete(areas.IndexOfObject(areas.FindByName("NOTES")));
  areas.AddAreaSilently("NEW.ECHO", "NEW.ECHO", AreaType::Echomail, 0);
  model->Rebuild();
  model->RefreshArea(areas.FindByName("NEW.ECHO"));
  // Deleting Fidonet Ordner appended its remaining sorted children to the root, NOTES vanished on
  // Rebuild, and NEW.ECHO, linked to Boss, joined the Boss group even though that folder now lives
  // inside Zeta.
  EXPECT_EQ(Dump(model->Root()),
            "Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT],"
            "Eigene Ordner[Zeta[Echomail von Boss[FIDO.GER,NEW.ECHO],MAILS]],"
            "Echomail ohne Uplink[LOST.ECHO],Echomail von Sleeper[OLD.ECHO],Netmail=NETMAIL,"
            "Nicht zuzuordnen=BAD");
}

TEST_F(FolderTreeModel, LayoutSurvivesARestartWithEveryChangeSavedAtOnce) {
  {
    auto model = Loaded();
    QModelIndex folder = model->AddFolder(QModelIndex());
    ASSERT_TRUE(model->setData(folder, QString::fromUtf8("Lieblinge \u00e4")));
    auto drag = Dragged(*model, {"FIDO.GER"});
    ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, folder));
    // Renaming an area node changes only its shown name; the area itself keeps FIDO.GER.
    ASSERT_TRUE(model->setData(model->IndexOfArea(areas.FindByName("FIDO.GER")), "Deutsch"));
    // No explicit save and no orderly end: the model is simply dropped.
  }
  auto model = Loaded();
  // The new folder was appended at the top level, and the Boss group stays as an empty folder
  // after its only area was dragged out.
  EXPECT_EQ(Dump(model->Root()),
            "Fidonet Ordner[Netmail=NETMAIL,Nicht zuzuordnen=BAD,Echomail von Boss[],"
            "Echomail von Sleeper[OLD.ECHO],Echomail ohne Uplink[LOST.ECHO]],"
            "Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT],Eigene Ordner[NOTES],MAILS,"
            "Lieblinge \u00e4[Deutsch=FIDO.GER]");
  EXPECT_EQ(model->AreaDisplayName(*areas.FindByName("FIDO.GER")), "Deutsch");
  EXPECT_EQ(areas.FindByName("FIDO.GER")->Name(), "FIDO.GER");
}

TEST_F(FolderTreeModel, ReadingDropsGoneUnknownAndRepeatedAreasAndSkipsUnknownElements) {
  WriteFile(LayoutFile(),
            "<?xml version=\"1.0\"?>\n<folderlayout>\n"
            " <folder name=\"Mine\">\n"
            "  <area name=\"German\" areaname=\"fido.ger\"/>\n"
            "  <area name=\"Gone\" areaname=\"NO.SUCH.AREA\"/>\n"
            "  <area name=\"Twice\" areaname=\"FIDO.GER\"/>\n"
            "  <widget><area name=\"Hidden\" areaname=\"NOTES\"/></widget>\n"
            "  <folder name=\"Empty\"/>\n"
            " </folder>\n"
            " <area name=\"Post\" areaname=\"NETMAIL\"/>\n"
            "</folderlayout>\n");
  auto model = Loaded();
  // fido.ger still finds FIDO.GER. Twice is dropped because that area is already placed, Gone
  // because no such area exists, and the widget element is skipped with its contents. Areas left
  // unplaced get their default places, so NETMAIL stays at Post and the Boss group is never
  // created.
  EXPECT_EQ(Dump(model->Root()),
            "Mine[German=FIDO.GER,Empty[]],Post=NETMAIL,"
            "Fidonet Ordner[Nicht zuzuordnen=BAD,Echomail von Sleeper[OLD.ECHO],Echomail ohne Uplink[LOST.ECHO]],"
            "Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT],Eigene Ordner[NOTES],MAILS");
  EXPECT_TRUE(notifier.Errors.isEmpty());
}

TEST_F(FolderTreeModel, NewUplinkGroupGoesIntoTheFidonetFolderWhereverTheUserMovedIt) {
  WriteFile(LayoutFile(),
            "<?xml version=\"1.0\"?>\n<folderlayout>\n"
            " <folder name=\"Archive\"><folder name=\"FIDONET ORDNER\"/></folder>\n"
            "</folderlayout>\n");
  auto model = Loaded();
  // The Fidonet folder is found by name regardless of case, even nested inside Archive, and the
  // missing groups are filled in there.
  EXPECT_EQ(Dump(model->Root()),
            "Archive[FIDONET ORDNER[Netmail=NETMAIL,Nicht zuzuordnen=BAD,Echomail von Boss[FIDO.GER],"
            "Echomail von Sleeper[OLD.ECHO],Echomail ohne Uplink[LOST.ECHO]]],"
            "Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT],Eigene Ordner[NOTES],MAILS");
}

TEST_F(FolderTreeModel, DamagedLayoutIsKeptAsideReportedAndNeverOverwritten) {
  const std::string damaged = "<?xml version=\"1.0\"?>\n<folderlayout><folder name=\"Mine\">\n<area";
  WriteFile(LayoutFile(), damaged);
  auto model = Loaded();
  // An unreadable layout falls back to DefaultTree, is copied aside byte for byte, is reported
  // once with the copy's name, and is replaced by a freshly written layout.
  EXPECT_EQ(Dump(model->Root()), DefaultTree);
  ASSERT_EQ(notifier.Errors.size(), 1);
  EXPECT_TRUE(notifier.Errors[0].contains("Folderlayout.xml.damaged")) << notifier.Errors[0].toStdString();
  EXPECT_EQ(ReadFile(Dir() / "Folderlayout.xml.damaged"), damaged);
  EXPECT_NE(ReadFile(LayoutFile()).find("<folderlayout>"), std::string::npos);

  // A second damaged file does not replace the first one kept aside.
  WriteFile(LayoutFile(), "not xml at all");
  model = Loaded();
  EXPECT_EQ(ReadFile(Dir() / "Folderlayout.xml.damaged"), damaged);
  EXPECT_EQ(ReadFile(Dir() / "Folderlayout.xml.damaged.1"), "not xml at all");

  WriteFile(LayoutFile(), "<?xml version=\"1.0\"?>\n<layout/>\n");
  model = Loaded();
  // A wrong root element also counts as damaged: a third error and a third copy aside.
  EXPECT_EQ(notifier.Errors.size(), 3);
  EXPECT_TRUE(fs::exists(Dir() / "Folderlayout.xml.damaged.2"));
}

TEST_F(FolderTreeModel, NamesXmlCannotHoldAreCleanedSoTheFileReadsBack) {
  {
    auto model = Loaded();
    // Control characters, U+FFFF and a lone surrogate are removed; the tab, ampersand, angle
    // brackets and quotes are kept and must round-trip.
    QString bad = QStringLiteral("A\x01" "B") + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("C\tD & <E> \"F\"");
    ASSERT_TRUE(model->setData(Find(*model, "Eigene Ordner"), bad));
    // This name is refused and MAILS keeps its old name.
    EXPECT_FALSE(model->setData(Find(*model, "MAILS"), QStringLiteral("\x02 ")));
  }
  auto model = Loaded();
  EXPECT_TRUE(notifier.Errors.isEmpty());
  EXPECT_TRUE(Find(*model, QStringLiteral("ABC\tD & <E> \"F\"")).isValid());
  EXPECT_TRUE(Find(*model, "MAILS").isValid());
}

TEST_F(FolderTreeModel, DeletingAFolderMovesItsChildrenToTheEndOfItsParent) {
  auto model = Loaded();
  model->DeleteFolder(Find(*model, "Fidonet Ordner"));
  EXPECT_EQ(Dump(model->Root()),
            "Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT],Eigene Ordner[NOTES],MAILS,"
            "Netmail=NETMAIL,Nicht zuzuordnen=BAD,Echomail von Boss[FIDO.GER],Echomail von Sleeper[OLD.ECHO],"
            "Echomail ohne Uplink[LOST.ECHO]");
  // DeleteFolder on an area node changes nothing.
  model->DeleteFolder(Find(*model, "MAILS"));  // not a folder: nothing happens
  EXPECT_TRUE(Find(*model, "MAILS").isValid());
}

TEST_F(FolderTreeModel, SortingOrdersAFoldersChildrenOrdinally) {
  auto model = Loaded();
  QModelIndex fidonet = Find(*model, "Fidonet Ordner");
  QPersistentModelIndex netmail = Find(*model, "Netmail");
  model->setData(model->AddFolder(fidonet), "echo");
  model->SortFolder(fidonet);
  // The sort is ordinal, so the lowercase echo ends up after every capitalised name.
  EXPECT_EQ(Dump(*model->NodeAt(fidonet)),
            "Echomail ohne Uplink[LOST.ECHO],Echomail von Boss[FIDO.GER],Echomail von Sleeper[OLD.ECHO],"
            "Netmail=NETMAIL,Nicht zuzuordnen=BAD,echo[]");
  EXPECT_EQ(netmail.data().toString(), "Netmail");
  // The persistent index follows Netmail to its new row.
  EXPECT_EQ(netmail.row(), 3);
}

TEST_F(FolderTreeModel, NodesDropIntoFoldersAndBeforeOrAfterOtherNodes) {
  auto model = Loaded();
  auto drag = Dragged(*model, {"MAILS"});
  // Before the first node of the Fidonet folder.
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, Find(*model, "Fidonet Ordner")));
  // Two nodes after the internal folder's last child, in tree order.
  drag = Dragged(*model, {"Nicht zuzuordnen", "MAILS"});
  // Row 2 is just past Interne Ordner's two children. The nodes arrive in tree order, and MAILS
  // now sits above Nicht zuzuordnen.
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 2, 0, Find(*model, "Interne Ordner")));
  // Into a folder: appended.
  drag = Dragged(*model, {"Interne Ordner"});
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, Find(*model, "Eigene Ordner")));
  // Within the same parent, down by one.
  drag = Dragged(*model, {"Netmail"});
  // The Fidonet folder holds Netmail, Boss, Sleeper and no-uplink; row 2 counts the positions
  // before removal, so Netmail lands between Boss and Sleeper at row 1.
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 2, 0, Find(*model, "Fidonet Ordner")));
  EXPECT_EQ(Dump(model->Root()),
            "Fidonet Ordner[Echomail von Boss[FIDO.GER],Netmail=NETMAIL,Echomail von Sleeper[OLD.ECHO],"
            "Echomail ohne Uplink[LOST.ECHO]],"
            "Eigene Ordner[NOTES,Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT,"
            "MAILS,Nicht zuzuordnen=BAD]]");

  // Never into itself or below itself, not even through an area node inside.
  drag = Dragged(*model, {"Eigene Ordner"});
  EXPECT_FALSE(model->canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, Find(*model, "Eigene Ordner")));
  EXPECT_FALSE(model->canDropMimeData(drag.get(), Qt::MoveAction, 0, 0, Find(*model, "Interne Ordner")));
  // Dropping onto an area places the node after it, and MAILS lies inside Eigene Ordner, so this
  // too would move the folder below itself.
  EXPECT_FALSE(model->canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, Find(*model, "MAILS")));
  EXPECT_FALSE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, Find(*model, "Interne Ordner")));
  // Nodes can only be moved, never copied.
  EXPECT_FALSE(model->canDropMimeData(drag.get(), Qt::CopyAction, 0, 0, QModelIndex()));

  // Onto an area node: right after it.
  drag = Dragged(*model, {"Netmail"});
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, Find(*model, "NOTES")));
  EXPECT_EQ(Dump(*model->NodeAt(Find(*model, "Eigene Ordner"))),
            "NOTES,Netmail=NETMAIL,Interne Ordner[Doppelte Nachrichten=DUPES,Berichte=REPORT,MAILS,Nicht zuzuordnen=BAD]");

  // A stale or forged path is refused.
  QMimeData forged;
  forged.setData(TFolderTreeModel::NodeMimeType(), "0/99\n");
  // A path to a row that does not exist is refused, and so is a payload that is no path at all.
  EXPECT_FALSE(model->canDropMimeData(&forged, Qt::MoveAction, -1, -1, QModelIndex()));
  forged.setData(TFolderTreeModel::NodeMimeType(), "x");
  EXPECT_FALSE(model->canDropMimeData(&forged, Qt::MoveAction, -1, -1, QModelIndex()));

  // The layout on disk follows.
  EXPECT_EQ(Dump(Loaded()->Root()), Dump(model->Root()));
}

TEST_F(FolderTreeModel, MessagesDropOntoAreaNodesOnly) {
  auto model = Loaded();
  QSignalSpy spy(model.get(), &TFolderTreeModel::MessagesDropped);
  QMimeData messages;
  // The ids 3 and 7 are read, and the x line is not passed on.
  messages.setData(TFolderTreeModel::MessageMimeType(), "3\n7\nx");
  QModelIndex target = Find(*model, "FIDO.GER");
  EXPECT_FALSE(model->canDropMimeData(&messages, Qt::MoveAction, -1, -1, Find(*model, "Eigene Ordner")));
  EXPECT_FALSE(model->canDropMimeData(&messages, Qt::MoveAction, 0, 0, Find(*model, "Eigene Ordner")));
  ASSERT_TRUE(model->dropMimeData(&messages, Qt::CopyAction, -1, -1, target));
  ASSERT_TRUE(model->dropMimeData(&messages, Qt::MoveAction, -1, -1, target));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][0].value<TArea*>(), areas.FindByName("FIDO.GER"));
  // The third argument is true for the copy drop and false for the move.
  EXPECT_EQ(spy[0][1].value<QList<int>>(), (QList<int>{3, 7}));
  EXPECT_TRUE(spy[0][2].toBool());
  EXPECT_FALSE(spy[1][2].toBool());
  // Dropping messages never changes the tree.
  EXPECT_EQ(Dump(model->Root()), DefaultTree);
}

TEST_F(FolderTreeModel, UnreadColumnFontsHintsAndGreyEchoesFollowTheAreas) {
  TArea* notes = areas.FindByName("NOTES");
  // Three messages: unread and to the user, unread only, and read, which gives 2(1) below.
  for (int status : {MailStatus::Unread | MailStatus::ToUser, int{MailStatus::Unread}, 0}) {
    auto mail = std::make_unique<TMail>(StoredBytes("hi\r"), TMailHeader{});
    mail->Header.Status = static_cast<uint16_t>(status);
    notes->AddMessage(std::move(mail));
  }
  ASSERT_TRUE(notes->Flush(false));
  TArea* old = areas.FindByName("OLD.ECHO");
  auto mail = std::make_unique<TMail>(StoredBytes("hi\r"), TMailHeader{});
  mail->Header.Status = MailStatus::Unread;
  old->AddMessage(std::move(mail));
  ASSERT_TRUE(old->Flush(false));
  auto model = Loaded();
  QModelIndex unread = model->IndexOfArea(notes);
  EXPECT_EQ(unread.siblingAtColumn(TFolderTreeModel::ColUnread).data().toString(), "2(1)");
  EXPECT_EQ(unread.siblingAtColumn(TFolderTreeModel::ColUnread).data(Qt::ToolTipRole).toString(),
            "2 ungelesen, davon 1 an Sie");
  EXPECT_EQ(model->headerData(TFolderTreeModel::ColUnread, Qt::Horizontal, Qt::ToolTipRole).toString(),
            "Ungelesen (davon an Sie)");
  EXPECT_TRUE(unread.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(unread.data(Qt::ForegroundRole).value<QColor>(), QApplication::palette().color(QPalette::Highlight));

  QModelIndex sleeper = model->IndexOfArea(areas.FindByName("OLD.ECHO"));
  QModelIndex boss = model->IndexOfArea(areas.FindByName("FIDO.GER"));
  QModelIndex folder = Find(*model, "Eigene Ordner");
  // OLD.ECHO hangs on the inactive Sleeper uplink, so it gets a foreground colour, while FIDO.GER
  // under active Boss does not.
  EXPECT_TRUE(sleeper.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(sleeper.siblingAtColumn(TFolderTreeModel::ColUnread).data(Qt::ToolTipRole).toString(), "1 ungelesen");
  EXPECT_FALSE(boss.data(Qt::ForegroundRole).isValid());
  // Folders do not look like links: bold marks unread areas only.
  EXPECT_FALSE(folder.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(folder.data(Qt::FontRole).value<QFont>().underline());
  EXPECT_FALSE(boss.data(Qt::FontRole).value<QFont>().bold());
  // An area with no unread messages shows nothing in the unread column and has no tooltip there.
  EXPECT_FALSE(boss.siblingAtColumn(TFolderTreeModel::ColUnread).data().isValid());
  EXPECT_FALSE(boss.siblingAtColumn(TFolderTreeModel::ColUnread).data(Qt::ToolTipRole).isValid());

}

}  // namespace
