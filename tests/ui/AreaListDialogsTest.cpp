// Taking area lists in by hand: the calibration dialog previews what the
// three numbers find and stores them for the robot on OK; a message used as
// area list goes to its uplink's robot (asking for the list type when the
// sender is no robot, and for the subject before it becomes a robot title);
// a list file that cannot be read is an error naming it; a typed area joins
// the uplink's list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "TempDir.h"
#include "areamgr/AreaManager.h"
#include "areamgr/LinkList.h"
#include "core/UserNotifier.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/text/CharsetNames.h"
#include "ui/QtApp.h"
#include "ui/areamgr/AreaDescRequest.h"
#include "ui/areamgr/AreaListCommands.h"
#include "ui/areamgr/AreaListRequest.h"
#include "ui/areamgr/Calibrator.h"
#include "ui/areamgr/ListTypeRequest.h"

namespace {

const std::vector<std::u16string> List{u"Areas at 2:5020/1042:", u"", u"  FIDO.GER     German chat",
                                       u"  FIDO.TEST    Tests"};

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnNextDialog(std::function<void(T*)> act) {
  QTimer::singleShot(0, [act] {
    QTRY_VERIFY(qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr);
    act(qobject_cast<T*>(QApplication::activeModalWidget()));
  });
}

class TNotes : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors << QString::fromStdU16String(text); }
  void ShowInfo(const std::u16string& text) override { Infos << QString::fromStdU16String(text); }
  bool AskYesNo(const std::u16string& text) override {
    Questions << QString::fromStdU16String(text);
    return Answer;
  }
  bool Answer = false;
  QStringList Errors, Infos, Questions;
};

class AreaListDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    auto hub = std::make_unique<TNetLink>();
    hub->Name = u"Hub";
    hub->UplinkAddress = {2, 5020, 1042, 0};
    hub->SysopAddress = {2, 5020, 1042, 7};
    hub->AFNameO = 3;
    hub->AFDescO = 16;
    hub->AFDescL = 0;
    links.AddLink(std::move(hub));
    echo.LoadLists(dir.Path());
    file.LoadLists(dir.Path());
  }
  TNetLink& Hub() { return *links.Item(0); }
  std::unique_ptr<TMail> ListMail(const std::u16string& from, const std::u16string& subject) {
    THBMail b;
    b.TargetArea = TTargetArea{"NETMAIL", false};
    b.OrigAddr = Hub().UplinkAddress;
    b.DestAddr = Hub().SysopAddress;
    b.FromName = from;
    b.ToName = u"Test Point";
    b.Subject = subject;
    b.Lines = List;
    return b.Build();
  }
  void Use(const TMail& mail) {
    UseMailAsAreaList(nullptr, mail, links, echo, file, notes, [this] { ++changes; });
  }

  TTempDir dir;
  TLinkList links;
  TAreaManager echo{TAreaKind::Echo, links};
  TAreaManager file{TAreaKind::File, links};
  TNotes notes;
  int changes = 0;
};

TEST_F(AreaListDialogsTest, TheCalibrationStartsAtTheFirstNamedLineAndStoresTheNumbersForItsRobot) {
  for (TAreaKind kind : {TAreaKind::Echo, TAreaKind::File}) {
    SCOPED_TRACE(kind == TAreaKind::Echo ? "echo" : "file");
    Hub().FSNameO = 3;
    Hub().FSDescO = 16;
    Hub().FSDescL = 0;
    TCalibrator calibrator(List, &Hub(), kind, true);
    EXPECT_EQ(calibrator.LineList()->currentRow(), 2);
    EXPECT_EQ(calibrator.PreviewName()->text(), QStringLiteral("FIDO.GER"));
    EXPECT_EQ(calibrator.PreviewDescription()->text(), QStringLiteral("German chat"));
    calibrator.DescColumn()->setValue(0);
    EXPECT_EQ(calibrator.PreviewName()->text(), QStringLiteral("FIDO.GER"));
    EXPECT_EQ(calibrator.PreviewDescription()->text(), QString());
    calibrator.DescLine()->setValue(5);
    EXPECT_EQ(calibrator.PreviewName()->text(), QString()) << "the description line must exist";
    calibrator.accept();
    const bool echoKind = kind == TAreaKind::Echo;
    EXPECT_EQ(echoKind ? Hub().AFDescO : Hub().FSDescO, 0);
    EXPECT_EQ(echoKind ? Hub().AFDescL : Hub().FSDescL, 5);
    EXPECT_EQ(echoKind ? Hub().FSDescL : Hub().AFDescL, 0) << "the other robot keeps its numbers";
    Hub().AFDescO = 16;
    Hub().AFDescL = 0;
  }
  TCalibrator without(List, nullptr, TAreaKind::Echo, true);
  EXPECT_FALSE(without.OkButton()->isEnabled());
  EXPECT_FALSE(without.StandardBox()->isVisibleTo(&without));
}

TEST_F(AreaListDialogsTest, AMessageFromTheAreafixBecomesItsUplinksListAndTheTitleOnlyWhenAgreed) {
  OnNextDialog<TCalibrator>([](TCalibrator* c) { c->accept(); });
  Use(*ListMail(u"AreaFix", u"Your areas"));
  EXPECT_EQ(echo.Entries().size(), 2u);
  EXPECT_TRUE(file.Entries().empty());
  EXPECT_EQ(notes.Questions.size(), 1);
  EXPECT_TRUE(Hub().AreaFixTitles.empty()) << "the user said no";
  ASSERT_EQ(notes.Infos.size(), 1);
  EXPECT_EQ(notes.Infos[0], QStringLiteral("Es wurden 2 neue Areas eingetragen!"));

  notes.Answer = true;
  OnNextDialog<TCalibrator>([](TCalibrator* c) { c->reject(); });
  Use(*ListMail(u"AreaFix", u"Your areas"));
  EXPECT_EQ(Hub().AreaFixTitles, std::vector<std::u16string>{u"Your areas"});
  EXPECT_GT(changes, 0);
}

TEST_F(AreaListDialogsTest, AnUnknownSenderIsAskedForTheListType) {
  OnNextDialog<TLTypeReq>([](TLTypeReq* r) {
    r->FileChoice()->setChecked(true);
    OnNextDialog<TCalibrator>([](TCalibrator* c) {
      c->NameColumn()->setValue(3);
      c->DescColumn()->setValue(16);
      c->DescLine()->setValue(0);
      c->accept();
    });
    r->accept();
  });
  Use(*ListMail(u"Hub Robot", u"Files"));
  EXPECT_EQ(Hub().FSSender, u"Hub Robot");
  EXPECT_EQ(file.Entries().size(), 2u);
  EXPECT_TRUE(echo.Entries().empty());

  // A message between other addresses has no uplink.
  std::unique_ptr<TMail> stranger = ListMail(u"AreaFix", u"x");
  stranger->Header.OrigAddr = {2, 5020, 99, 0};
  Use(*stranger);
  EXPECT_TRUE(notes.Infos.last().contains(QStringLiteral("2:5020/99")));
}

TEST_F(AreaListDialogsTest, AListFileThatCannotBeReadIsAnErrorNamingIt) {
  const QString missing = QString::fromStdString((dir.Path() / "missing.lst").string());
  OnNextDialog<TALReq>([missing](TALReq* r) {
    r->FileField()->setText(missing);
    ASSERT_TRUE(r->OkButton()->isEnabled());
    r->accept();
  });
  AddAreaListFile(nullptr, echo, links, meUTF8, notes, [] {});
  ASSERT_EQ(notes.Errors.size(), 1);
  EXPECT_TRUE(notes.Errors[0].contains(missing)) << notes.Errors[0].toStdString();
  EXPECT_TRUE(echo.Entries().empty());
}

TEST_F(AreaListDialogsTest, ATypedAreaJoinsTheUplinksListOnce) {
  for (int round = 0; round < 2; ++round) {
    OnNextDialog<TAreaDescReq>([](TAreaDescReq* r) {
      r->NameField()->setText(QStringLiteral("fido.new"));
      ASSERT_TRUE(r->OkButton()->isEnabled());
      r->accept();
    });
    AddAreaByHand(nullptr, echo, links, notes);
  }
  ASSERT_EQ(echo.Entries().size(), 1u);
  EXPECT_EQ(echo.Entries()[0].Name, "FIDO.NEW");
  EXPECT_EQ(echo.Entries()[0].Description, u"Manuell zugefügte Area");
  EXPECT_EQ(notes.Infos.size(), 1) << "the second time it is known";
}

}  // namespace
