// The settings window: each page shows the live values when shown, "OK"
// takes them and writes the configuration, "Abbrechen" takes nothing and
// gives back what was applied at once; the list pages edit the lists at
// once and refuse what would break them.
#include "ui/settings/SettingsDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "TempDir.h"
#include "LanguageTestHelpers.h"
#include "UiTestHelpers.h"
#include "areamgr/LinkList.h"
#include "automation/AddressBook.h"
#include "automation/FilterList.h"
#include "core/Errors.h"
#include "core/Language.h"
#include "core/Profile.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "nodelist/NLData.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetNames.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "tosser/PacketProcessor.h"
#include "tosser/PckList.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/CharsetComboController.h"
#include "ui/msgbase/TextGroupPage.h"
#include "ui/settings/SettingsListDefinitionsPage.h"
#include "ui/settings/SettingsPageList.h"

namespace {

// Plays the user at every message box that comes up: notes its text and
// presses its button.
class TBoxAnswerer {
public:
  TBoxAnswerer() {
    timer_.callOnTimeout([this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Texts << box->text();
        box->buttons().front()->click();
      }
    });
    timer_.start(5);
  }
  QStringList Texts;

private:
  QTimer timer_;
};

// The configuration a fresh profile loads, with one uplink, one mailbox and
// one packer, and the calls the window makes of the program.
class SettingsDialog : public ::testing::Test {
protected:
  SettingsDialog() {
    TestApp();
    std::filesystem::create_directories(profile.DataDir);
    settings.LoadPaths(registry, profile.ProgramDir());
    settings.Names = {"Ann Point", "Ann"};
    uplinks.EnsureDefaultUplink();
    auto box = std::make_unique<TMailBox>();
    box->Name = u"Boss";
    mailboxes.AddMailBox(std::move(box));
    packers.Emplace(u"PKZip").Pack = "zip";
    hooks.SaveConfiguration = [this] {
      if (saveFails) throw EHarbinet("disk full");
      ++saves;
      settings.SavePaths(registry);
    };
    hooks.ApplyLanguage = [this](const std::string& name) { languages.push_back(name); };
    hooks.RedisplayMessage = [this] { ++redisplays; };
    hooks.AddLink = [this] { ++linksAdded; };
    hooks.KillLink = [this](TNetLink& link) { killed.push_back(&link); };
    hooks.WorkRunning = [this] { return workRunning; };
  }
  ~SettingsDialog() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window.get()) w->close();
    window.reset();
    FreeClosedWindows();
  }

  TSettingsDialog* Open() {
    if (!window)
      window = std::make_unique<TSettingsDialog>(
          TSettingsLists{settings, registry, uplinks, mailboxes, packers, texts, areas, charsets, profile,
                         nodelists, pointlists, importFilters, exportFilters, groups, &jobs, &contacts}, hooks);
    window->show();
    return window.get();
  }
  QWidget* Page(const QString& title) {
    TSettingsPageList* pages = window->findChild<TSettingsPageList*>();
    for (int i = 0; i < pages->Count(); ++i)
      if (pages->Title(i) == title) return pages->Page(i);
    ADD_FAILURE() << title.toStdString();
    return nullptr;
  }
  int Index(const QString& name) { return Child<QComboBox>(window.get(), name)->currentIndex(); }
  void Choose(const QString& name, int index) { Child<QComboBox>(window.get(), name)->setCurrentIndex(index); }
  QListWidget* List(const QString& name) { return Child<QListWidget>(window.get(), name); }

  TTempDir dir;
  TProfile profile{dir.Path() / "config", dir.Path() / "data", dir.Path() / "install"};
  TWinRegistry registry;
  TSettings settings;
  TLinkList uplinks;
  TMBList mailboxes;
  TPckList packers;
  TVPTexts texts;
  TAreaList areas;
  TCharsetRegistry charsets;
  TNLData nodelists, pointlists;
  TAutoSendJobs jobs;
  TContacts contacts;
  TFilterList importFilters, exportFilters;
  TGroupList groups;
  TSettingsHooks hooks;
  std::unique_ptr<TSettingsDialog> window;

  int saves = 0, redisplays = 0, linksAdded = 0;
  bool saveFails = false, workRunning = false;
  std::vector<std::string> languages;
  std::vector<TNetLink*> killed;
};

TEST_F(SettingsDialog, HasThePagesOfTheSettingsThereAre) {
  Open();
  QStringList titles;
  for (int i = 0; i < List("PageControl")->count(); ++i) titles << List("PageControl")->item(i)->text();
  EXPECT_EQ(titles, (QStringList{"Allgemein", "Automatisierung", "Anzeige", "Filter", "Nodelisten", "Pointlisten",
                                           "Packer", "Textgruppen", "Tosser", "Verbindungen", "Mailboxen",
                                           "Verzeichnisse"}));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Optionen"));
  EXPECT_NE(qobject_cast<TTextGroupPage*>(Page("Textgruppen")), nullptr);
}

// Every page is one click or one key away, whatever the window's size: the
// list beside the pages shows each name whole, and the keys step through
// the pages from any field, wrapping around.
TEST_F(SettingsDialog, PagesAreChosenFromTheListOrStepwiseByKeys) {
  Open();
  window->resize(420, 300);
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QListWidget* list = List("PageControl");
  auto* pages = window->findChild<TSettingsPageList*>();
  list->scrollToBottom();
  EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1))));

  list->setCurrentRow(list->count() - 1);
  EXPECT_EQ(pages->CurrentPage(), Page("Verzeichnisse"));
  Child<QLineEdit>(window.get(), "PathInbound")->setFocus();
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Shown;
  } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, "Allgemein"},
               {Qt::Key_PageDown, Qt::ControlModifier, "Automatisierung"},
               {Qt::Key_PageDown, Qt::ControlModifier, "Anzeige"},
               {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Automatisierung"},
               {Qt::Key_PageUp, Qt::ControlModifier, "Allgemein"},
               {Qt::Key_PageUp, Qt::ControlModifier, "Verzeichnisse"}};
  for (const auto& step : steps) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.get(), step.Key, step.Modifiers);
    EXPECT_EQ(pages->CurrentPage(), Page(step.Shown)) << step.Shown;
    EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8(step.Shown));
  }
}

// Reports, automatic processes, the tosser's choices and the limits: shown,
// taken by OK (and written at once), left by Abbrechen.
TEST_F(SettingsDialog, PlainValuesAreShownTakenByOkAndLeftByCancel) {
  const struct {
    const char* Spin;
    int32_t TSettings::*Value;
  } limits[] = {{"MaxNewAreas", &TSettings::MaxNewAreas},
                {"MaxAutoAnswers", &TSettings::MaxAutoAnswers},
                {"MaxListMB", &TSettings::MaxListMB},
                {"MaxListEntries", &TSettings::MaxListEntries}};
  for (const auto& limit : limits) settings.*limit.Value = 7;
  settings.ReportExport = false;
  settings.Maintain = 2;
  settings.Optimize = 3;
  settings.Diff = 1;
  settings.OnNewArea = 1;
  settings.TIC = 1;
  settings.AutoImport = 0;
  settings.Dupes = 2;
  settings.Zone = 3;
  Open();
  EXPECT_TRUE(Child<QCheckBox>(window.get(), "ReportImport")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(window.get(), "ReportExport")->isChecked());
  EXPECT_EQ(Index("Maintain"), 2);
  EXPECT_EQ(Index("Optimize"), 3);
  EXPECT_EQ(Index("ListUpdate"), 1);
  EXPECT_EQ(Index("OnNewArea"), 1);
  EXPECT_EQ(Index("TIC"), 1);
  EXPECT_EQ(Index("AutoImport"), 0);
  EXPECT_EQ(Index("Dupes"), 2);
  EXPECT_EQ(Child<QSpinBox>(window.get(), "Zone")->value(), 3);
  EXPECT_EQ(Child<QPlainTextEdit>(window.get(), "Names")->toPlainText(), QStringLiteral("Ann Point\nAnn"));
  for (const auto& limit : limits) {
    EXPECT_EQ(Child<QSpinBox>(window.get(), limit.Spin)->value(), 7) << limit.Spin;
    EXPECT_FALSE(Child<QLabel>(window.get(), QString::fromLatin1(limit.Spin) + "Help")->text().isEmpty());
  }

  auto change = [this, &limits] {
    for (const auto& limit : limits) Child<QSpinBox>(window.get(), limit.Spin)->setValue(9);
    Child<QCheckBox>(window.get(), "ReportImport")->setChecked(false);
    Child<QCheckBox>(window.get(), "ReportExport")->setChecked(true);
    Choose("Maintain", 1);
    Choose("Optimize", 0);
    Choose("ListUpdate", 0);
    Choose("OnNewArea", 0);
    Choose("TIC", 0);
    Choose("AutoImport", 1);
    Choose("Dupes", 1);
    Child<QSpinBox>(window.get(), "Zone")->setValue(21);
    Child<QPlainTextEdit>(window.get(), "Names")->setPlainText(" Bob Point \n\nBob\n");
  };
  change();
  Click(window.get(), "BtnCancel");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(settings.ReportImport);
  EXPECT_EQ(settings.Maintain, 2);
  EXPECT_EQ(settings.Diff, 1);
  EXPECT_EQ(settings.Zone, 3);
  EXPECT_EQ(settings.Names, (std::vector<std::string>{"Ann Point", "Ann"}));
  EXPECT_EQ(settings.MaxListEntries, 7);

  Open();  // shows the stored values again
  EXPECT_EQ(Index("Maintain"), 2);
  EXPECT_EQ(Child<QSpinBox>(window.get(), "Zone")->value(), 3);
  change();
  Click(window.get(), "BtnOK");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(settings.ReportImport);
  EXPECT_TRUE(settings.ReportExport);
  EXPECT_EQ(settings.Maintain, 1);
  EXPECT_EQ(settings.Optimize, 0);
  EXPECT_EQ(settings.Diff, 0);
  EXPECT_EQ(settings.OnNewArea, 0);
  EXPECT_EQ(settings.TIC, 0);
  EXPECT_EQ(settings.AutoImport, 1);
  EXPECT_EQ(settings.Dupes, 1);
  EXPECT_EQ(settings.Zone, 21);
  EXPECT_EQ(settings.Names, (std::vector<std::string>{"Bob Point", "Bob"}));
  for (const auto& limit : limits) EXPECT_EQ(settings.*limit.Value, 9) << limit.Spin;
}

// The gateway switch enables the address and the receiver switch, which
// enables the name; a gateway switched on needs an address, and without the
// receiver switch the name is stored empty.
TEST_F(SettingsDialog, TheGatewayIsSetOnTheConnectionsPageAndNeedsAnAddressWhenOn) {
  Open();
  QWidget* page = Page("Verbindungen");
  auto* enabled = Child<QCheckBox>(page, "GatewayEnabled");
  auto* nameUsed = Child<QCheckBox>(page, "GatewayNameUsed");
  auto* address = Child<QLineEdit>(page, "GatewayAddress");
  auto* name = Child<QLineEdit>(page, "GatewayName");
  EXPECT_FALSE(address->isEnabled());
  EXPECT_FALSE(nameUsed->isEnabled());
  Click(window.get(), "BtnOK");
  EXPECT_EQ(saves, 1) << "a gateway switched off needs nothing";

  Open();
  enabled->click();
  EXPECT_TRUE(address->isEnabled());
  EXPECT_FALSE(name->isEnabled());
  nameUsed->click();
  EXPECT_TRUE(name->isEnabled());
  Type(page, "GatewayAddress", QStringLiteral("gateway"));
  Type(page, "GatewayName", QStringLiteral(" UUCP "));
  window->findChild<TSettingsPageList*>()->SetCurrentIndex(0);
  Click(window.get(), "BtnOK");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(window->findChild<TSettingsPageList*>()->CurrentPage(), page);
  EXPECT_FALSE(Child<QLabel>(page, "GatewayAddressReason")->text().isEmpty());

  Type(page, "GatewayAddress", QStringLiteral("2:240/2188"));
  Click(window.get(), "BtnOK");
  EXPECT_EQ(saves, 2);
  EXPECT_TRUE(settings.GatewayEnabled);
  EXPECT_EQ(settings.GatewayAddress, "2:240/2188");
  EXPECT_EQ(settings.GatewayName, "UUCP");

  Open();
  EXPECT_TRUE(nameUsed->isChecked());
  EXPECT_EQ(name->text(), QStringLiteral("UUCP"));
  nameUsed->click();
  Click(window.get(), "BtnOK");
  EXPECT_EQ(settings.GatewayName, "");
}

TEST_F(SettingsDialog, ConfigurationThatCannotBeWrittenKeepsTheWindowOpen) {
  saveFails = true;
  TBoxAnswerer user;
  Open();
  Click(window.get(), "BtnOK");
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(user.Texts.size(), 1);
  EXPECT_EQ(user.Texts[0], QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: disk full"));
}

TEST_F(SettingsDialog, LanguageBoxOffersTheFilesAndAppliesAChoiceAtOnce) {
  const std::filesystem::path languages = dir.Path() / "languages";
  std::filesystem::create_directories(languages);
  for (const char* name : {"lang_English.ini", "lang_Zulu.ini", "notes.ini"}) std::ofstream(languages / name);
  const std::filesystem::path before = LanguageDirectory();
  SetLanguageDirectory(languages);
  Open();
  auto* box = Child<QComboBox>(window.get(), "Language");
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, (QStringList{"Deutsch", "English", "Zulu"}));
  EXPECT_EQ(box->currentText(), QStringLiteral("Deutsch"));

  std::ofstream(languages / "lang_Cymraeg.ini");
  box->showPopup();  // opening the box finds the new file
  EXPECT_EQ(box->count(), 4);
  EXPECT_EQ(box->itemText(0), QStringLiteral("Cymraeg"));
  EXPECT_EQ(box->currentText(), QStringLiteral("Deutsch"));
  box->hidePopup();

  ChooseEntry(window.get(), "Language", 2);
  EXPECT_EQ(this->languages, (std::vector<std::string>{"English"}));
  EXPECT_EQ(settings.Language, "English");
  Click(window.get(), "BtnCancel");
  EXPECT_EQ(this->languages, (std::vector<std::string>{"English", "Deutsch"}));
  EXPECT_EQ(settings.Language, "Deutsch");

  Open();
  ChooseEntry(window.get(), "Language", 3);
  Click(window.get(), "BtnOK");
  EXPECT_EQ(settings.Language, "Zulu");
  EXPECT_EQ(this->languages.back(), "Zulu");
  SetLanguageDirectory(before);
}

// Colours, font and the default character set reach the reading pane at once;
// Abbrechen gives the old ones back to it, OK keeps them.
// The file request editor's group is taken on OK, like the plain values.
TEST_F(SettingsDialog, FileListConversionAndFontAreTakenByOkAndLeftByCancel) {
  settings.FLANSI = true;
  Open();
  window->ChooseFont = [](const TFontSetting&) { return std::optional<TFontSetting>(TFontSetting{"Serif", 14, 0, 1}); };
  EXPECT_TRUE(Child<QCheckBox>(window.get(), "FileListAnsi")->isChecked());
  Child<QCheckBox>(window.get(), "FileListAnsi")->setChecked(false);
  Click(window.get(), "FileListFont");
  Click(window.get(), "BtnCancel");
  EXPECT_TRUE(settings.FLANSI);
  EXPECT_NE(settings.FilelistFont.Name, "Serif");

  Open();
  EXPECT_TRUE(Child<QCheckBox>(window.get(), "FileListAnsi")->isChecked()) << "shown anew";
  Child<QCheckBox>(window.get(), "FileListAnsi")->setChecked(false);
  Click(window.get(), "FileListFont");
  Click(window.get(), "BtnOK");
  EXPECT_FALSE(settings.FLANSI);
  EXPECT_EQ(settings.FilelistFont.Name, "Serif");
  EXPECT_EQ(settings.FilelistFont.Size, 14);
}

TEST_F(SettingsDialog, DisplayChoicesApplyAtOnceAndCancelGivesThemBack) {
  const TSettings stored = settings;
  Open();
  window->ChooseColour = [](TColorValue) { return std::optional<TColorValue>(0x0000FFu); };
  window->ChooseFont = [](const TFontSetting&) { return std::optional<TFontSetting>(TFontSetting{"Serif", 14, 0, 1}); };
  auto choose = [this] {
    for (const char* button : {"ReaderBackground", "ReaderText", "ReaderQuote", "ReaderKludge", "ReaderFont",
                               "EditorBackground", "EditorText", "EditorQuote", "EditorFont"})
      Click(window.get(), button);
    auto* encoding = Child<QComboBox>(window.get(), "DefaultEncoding");
    ChooseEntry(window.get(), "DefaultEncoding", encoding->findData(int(meCP866)));
  };
  choose();
  EXPECT_EQ(redisplays, 10);
  EXPECT_EQ(settings.XBGCol, 0x0000FFu);
  EXPECT_EQ(settings.XTextCol, 0x0000FFu);
  EXPECT_EQ(settings.XQuoteCol, 0x0000FFu);
  EXPECT_EQ(settings.XKludgeCol, 0x0000FFu);
  EXPECT_EQ(settings.MailreaderFont.Name, "Serif");
  EXPECT_EQ(settings.MailreaderFont.Size, 14);
  EXPECT_EQ(settings.DefaultMsgEncoding, meCP866);
  for (TColorValue editor : {settings.XEditorBGCol, settings.XEditorFGCol, settings.XEditorQuoteCol})
    EXPECT_EQ(editor, 0x0000FFu);
  EXPECT_EQ(settings.MaileditorFont.Name, "Serif");

  Click(window.get(), "BtnCancel");
  EXPECT_EQ(redisplays, 11);
  EXPECT_EQ(settings.XEditorBGCol, stored.XEditorBGCol);
  EXPECT_EQ(settings.XEditorQuoteCol, stored.XEditorQuoteCol);
  EXPECT_EQ(settings.MaileditorFont.Name, stored.MaileditorFont.Name);
  EXPECT_EQ(settings.XBGCol, stored.XBGCol);
  EXPECT_EQ(settings.XQuoteCol, stored.XQuoteCol);
  EXPECT_EQ(settings.MailreaderFont.Name, stored.MailreaderFont.Name);
  EXPECT_EQ(settings.DefaultMsgEncoding, stored.DefaultMsgEncoding);

  Open();
  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(Child<QComboBox>(window.get(), "DefaultEncoding")),
            stored.DefaultMsgEncoding);
  choose();
  Click(window.get(), "BtnOK");
  EXPECT_EQ(settings.XKludgeCol, 0x0000FFu);
  EXPECT_EQ(settings.XEditorFGCol, 0x0000FFu);
  EXPECT_EQ(settings.DefaultMsgEncoding, meCP866);
  EXPECT_EQ(saves, 1);
}

TEST_F(SettingsDialog, ChoosingNoColourOrFontChangesNothing) {
  const TColorValue before = settings.XQuoteCol;
  Open();
  window->ChooseColour = [](TColorValue) { return std::optional<TColorValue>(); };
  window->ChooseFont = [](const TFontSetting&) { return std::optional<TFontSetting>(); };
  Click(window.get(), "ReaderQuote");
  Click(window.get(), "ReaderFont");
  EXPECT_EQ(settings.XQuoteCol, before);
  EXPECT_EQ(redisplays, 0);
}

TEST_F(SettingsDialog, PrototypePropertiesOpenTheirWindow) {
  Open();
  Click(Page("Allgemein"), "PrototypeProperties");
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TAreaProperties*>(w) && w->isVisible()) ++open;
  EXPECT_EQ(open, 1);
}

TEST_F(SettingsDialog, TheLastUplinkCannotBeDeleted) {
  TBoxAnswerer user;
  Open();
  EXPECT_EQ(List("UplinksList")->currentRow(), 0);
  auto* remove = Child<QPushButton>(window.get(), "UplinksDelete");
  EXPECT_FALSE(remove->isEnabled());
  remove->setEnabled(true);  // pressed anyway
  remove->click();
  EXPECT_EQ(user.Texts, QStringList{QString::fromUtf8("Die letzte Verbindung kann nicht gelöscht werden!")});
  EXPECT_TRUE(killed.empty());

  uplinks.AddLink(TLinkList::NewDefaultLink());  // the list page follows the list
  EXPECT_TRUE(remove->isEnabled());
  List("UplinksList")->setCurrentRow(1);
  remove->click();
  EXPECT_EQ(killed, (std::vector<TNetLink*>{uplinks.Item(1)}));
  Click(window.get(), "UplinksAdd");
  EXPECT_EQ(linksAdded, 1);
}

TEST_F(SettingsDialog, AddingAMailboxOrPackerOpensItsPropertiesAtOnce) {
  Open();
  Click(window.get(), "MailboxesAdd");
  ASSERT_EQ(mailboxes.Count(), 2);
  const TMailBox& box = *mailboxes.Item(1);
  EXPECT_EQ(mailboxes.Name(1), u"ACME Mailbox");
  EXPECT_EQ(box.Sysop, u"Sysop");
  EXPECT_EQ(box.Address.Address(), (TFidoAddr{2, 8, 15, 0}));
  ASSERT_NE(box.PropertiesWindow, nullptr);
  EXPECT_TRUE(dynamic_cast<QWidget*>(box.PropertiesWindow)->isVisible());
  EXPECT_EQ(List("MailboxesList")->currentRow(), 1);

  Click(window.get(), "PackersAdd");
  ASSERT_EQ(packers.Count(), 2);
  EXPECT_EQ(packers.Name(1), u"Neuer Packer");
  EXPECT_EQ(packers.Item(1)->Pack, "Packkommando");
  EXPECT_EQ(packers.Item(1)->UnPack, "Entpackkommando");
  ASSERT_NE(packers.Item(1)->PropertiesWindow, nullptr);
  EXPECT_EQ(List("PackersList")->currentRow(), 1);
}

// The mailbox window opened here knows the uplinks' session passwords.
TEST_F(SettingsDialog, AMailboxWindowPointsOutItsPasswordSentByEmsi) {
  TMailBox& box = *mailboxes.Item(0);
  box.Address.SetAsString("2:240/1");
  box.Flags = "INA:bbs.example,ITN:23";
  uplinks.Item(0)->UplinkAddress = {2, 240, 1, 0};
  uplinks.Item(0)->Session = "secret";
  Open();
  List("MailboxesList")->setCurrentRow(0);
  Click(window.get(), "MailboxesProperties");
  ASSERT_NE(box.PropertiesWindow, nullptr);
  auto* opened = dynamic_cast<QWidget*>(box.PropertiesWindow);
  EXPECT_FALSE(Child<QLabel>(opened, "EmsiPasswordNote")->isHidden());
}

TEST_F(SettingsDialog, ListEntriesMoveAndDeleteWithTheSelection) {
  auto box = std::make_unique<TMailBox>();
  box->Name = u"Second";
  mailboxes.AddMailBox(std::move(box));
  Open();
  List("MailboxesList")->setCurrentRow(1);
  Click(window.get(), "MailboxesUp");
  EXPECT_EQ(mailboxes.Name(0), u"Second");
  EXPECT_EQ(List("MailboxesList")->currentRow(), 0);
  EXPECT_FALSE(Child<QPushButton>(window.get(), "MailboxesUp")->isEnabled());
  Click(window.get(), "MailboxesDelete");
  ASSERT_EQ(mailboxes.Count(), 1);
  EXPECT_EQ(mailboxes.Name(0), u"Boss");
  Click(window.get(), "PackersDelete");
  EXPECT_EQ(packers.Count(), 0);
  EXPECT_FALSE(Child<QPushButton>(window.get(), "PackersDelete")->isEnabled());
}

// A running import reads these lists: they stay as they are.
TEST_F(SettingsDialog, ListsTheImportReadsDoNotChangeWhileItRuns) {
  uplinks.AddLink(TLinkList::NewDefaultLink());
  workRunning = true;
  TBoxAnswerer user;
  Open();
  for (const char* button : {"MailboxesDelete", "PackersDelete", "PackersAdd", "MailboxesAdd", "UplinksDelete",
                             "UplinksAdd", "UplinksDown"})
    Click(window.get(), button);
  EXPECT_EQ(user.Texts.size(), 7);
  EXPECT_EQ(user.Texts.front(), QString::fromUtf8("Diese Liste kann nicht geändert werden, solange ein Import läuft."));
  EXPECT_EQ(mailboxes.Count(), 1);
  EXPECT_EQ(packers.Count(), 1);
  EXPECT_TRUE(killed.empty());
  EXPECT_EQ(linksAdded, 0);
  EXPECT_EQ(List("UplinksList")->currentRow(), 0);
}

// The jobs are on "Automatisierung"; while the due jobs are sent at the
// start they do not change, and the user is told why.
TEST_F(SettingsDialog, TheJobsDoNotChangeWhileTheDueJobsAreSent) {
  jobs.AddJob(TAutoSendJob{});
  bool sending = true;
  hooks.DueJobsRunning = [&sending] { return sending; };
  TBoxAnswerer user;
  Open();
  auto* group = Child<QGroupBox>(Page(QStringLiteral("Automatisierung")), "JobsBox");
  EXPECT_EQ(group->title(), QStringLiteral(" Autoversand "));
  EXPECT_EQ(List("JobsList")->item(0)->text(), QStringLiteral("Neuer Autoversandjob"));
  Click(window.get(), "JobsDelete");
  Click(window.get(), "JobsAdd");
  EXPECT_EQ(jobs.Count(), 1);
  EXPECT_EQ(user.Texts, QStringList(2, QString::fromUtf8("Die Autoversandjobs können nicht geändert werden, solange "
                                                         "fällige Jobs verschickt werden.")));
  sending = false;
  Click(window.get(), "JobsDelete");
  EXPECT_EQ(jobs.Count(), 0);
}

// Directories are checked as typed; OK takes them for the next start only.
TEST_F(SettingsDialog, DirectoriesAreCheckedAsTypedAndTakenForTheNextStart) {
  const std::string inboundNow = settings.Inbound;
  std::ofstream(profile.DataDir / "file");
  Open();
  QWidget* page = Page("Verzeichnisse");
  EXPECT_EQ(Child<QLineEdit>(page, "PathInbound")->text(), QStringLiteral("Inbound/"));
  EXPECT_EQ(Child<QLineEdit>(page, "PathMessagebase")->text(), QStringLiteral("Msgbase/"));
  EXPECT_EQ(Child<QLineEdit>(page, "PathUnprotected")->text(), QStringLiteral("Unprotected/"));
  auto* reason = Child<QLabel>(page, "PathInboundReason");
  EXPECT_TRUE(reason->text().isEmpty());

  Type(page, "PathInbound", QStringLiteral("file/in"));
  EXPECT_EQ(reason->text(), QString::fromStdString((profile.DataDir / "file").string()) + " ist kein Verzeichnis");
  window->findChild<TSettingsPageList*>()->SetCurrentIndex(0);
  Click(window.get(), "BtnOK");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(window->findChild<TSettingsPageList*>()->CurrentPage(), page);
  EXPECT_EQ(settings.NextStartPath("Inbound"), "Inbound/");

  Type(page, "PathInbound", QStringLiteral("Mail/in"));
  EXPECT_TRUE(reason->text().isEmpty());
  Type(page, "PathUnprotected", QStringLiteral("Mail/strangers"));
  Click(window.get(), "BtnOK");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(settings.Inbound, inboundNow);
  EXPECT_EQ(registry.ReadString("Paths", "Inbound", ""), "Mail/in");
  EXPECT_EQ(registry.ReadString("Paths", "Messagebase", ""), "Msgbase/");
  EXPECT_FALSE(std::filesystem::exists(profile.DataDir / "Mail"));
  TSettings next;
  next.LoadPaths(registry, profile.ProgramDir());
  EXPECT_EQ(next.Inbound, (profile.DataDir / "Mail/in/").string());
  EXPECT_EQ(next.Unprotected, (profile.DataDir / "Mail/strangers/").string());
}

TEST_F(SettingsDialog, ReasonsBesideTheDirectoriesFollowTheLanguage) {
  std::ofstream(profile.DataDir / "file");
  Open();
  Type(window.get(), "PathFilebase", QStringLiteral("file/files"));
  SwitchLanguage(Language("[TSettingsDialog]\nMSG_NotADirectory=%s is not a directory\n"));
  EXPECT_EQ(Child<QLabel>(window.get(), "PathFilebaseReason")->text(),
            QString::fromStdString((profile.DataDir / "file").string()) + " is not a directory");
  SwitchLanguage(nullptr);
}

TEST_F(SettingsDialog, CancelLeavesTheDirectories) {
  Open();
  Type(window.get(), "PathOutbound", QStringLiteral("/elsewhere/out"));
  Click(window.get(), "BtnCancel");
  EXPECT_EQ(settings.NextStartPath("Outbound"), "Outbound/");
  Open();
  EXPECT_EQ(Child<QLineEdit>(window.get(), "PathOutbound")->text(), QStringLiteral("Outbound/"));
}

TEST_F(SettingsDialog, PacketProcessorsAreSetForTheRunningProgramOnly) {
  Open();
  EXPECT_FALSE(Child<QLineEdit>(window.get(), "ImportProcessor")->isEnabled()) << "no processors to set";
  window->reject();
  window.reset();

  TPacketProcessors processors;
  processors.SetCommand(TPacketDirection::Import, "check %filename");
  hooks.PacketProcessors = &processors;
  Open();
  auto* import = Child<QLineEdit>(window.get(), "ImportProcessor");
  auto* exported = Child<QLineEdit>(window.get(), "ExportProcessor");
  EXPECT_TRUE(import->isEnabled());
  EXPECT_EQ(import->text(), QStringLiteral("check %filename"));
  EXPECT_EQ(exported->text(), QString());
  exported->setText(QStringLiteral(" sign %filename "));
  Click(window.get(), "BtnCancel");
  EXPECT_EQ(processors.Command(TPacketDirection::Export), "");

  Open();
  exported->setText(QStringLiteral(" sign %filename "));
  import->clear();
  Click(window.get(), "BtnOK");
  EXPECT_EQ(processors.Command(TPacketDirection::Export), "sign %filename");
  EXPECT_EQ(processors.Command(TPacketDirection::Import), "");
}

// The list definitions: a new one holds the hints, every field edit is
// written through at once (the name renames the entry), the pickers turn a
// chosen file into a base name or pattern and a directory into a file area,
// and a name without "." is no pattern.
TEST_F(SettingsDialog, ListDefinitionsAreEditedAtOnceThroughTheirFields) {
  settings.Zone = 21;
  pointlists.Append(DefaultPointlist());
  Open();
  QWidget* page = Page("Pointlisten");
  auto* definitions = qobject_cast<TSettingsListDefinitionsPage*>(page);
  ASSERT_NE(definitions, nullptr);
  auto* fields = Child<QWidget>(page, "PointlistFields");
  auto text = [page](const char* name) { return Child<QLineEdit>(page, name)->text(); };
  auto type = [page](const char* name, const QString& value) {
    auto* edit = Child<QLineEdit>(page, name);
    edit->setText(value);
    emit edit->textEdited(value);
  };

  Click(page, "PointlistsAdd");
  ASSERT_EQ(pointlists.Count(), 2);
  EXPECT_EQ(List("PointlistsList")->currentRow(), 1);
  EXPECT_FALSE(fields->isHidden());
  EXPECT_EQ(text("ListName"), QString::fromUtf8("<Name der Pointiste, z.B. \"Fidonet\">"));
  EXPECT_EQ(text("ListArchive"), QString::fromUtf8("<Muster für gepackte Listen, z.B. \"POINTS24.A??\">"));
  EXPECT_EQ(pointlists.Item(1)->Zone, 21);

  type("ListName", QStringLiteral("Amiganet"));
  type("ListFile", QStringLiteral("AMIPOINT"));
  Child<QSpinBox>(page, "ListZone")->setValue(39);
  EXPECT_EQ(pointlists.Name(1), u"Amiganet");
  EXPECT_EQ(List("PointlistsList")->item(1)->text(), QStringLiteral("Amiganet"));
  EXPECT_EQ(pointlists.Item(1)->List, "AMIPOINT");
  EXPECT_EQ(pointlists.Item(1)->Zone, 39);

  definitions->ChooseFile = [](const QString&, const QString&) { return QStringLiteral("/lists/PR24DIFF.A05"); };
  Click(page, "DiffArchivePick");
  Click(page, "DiffFilePick");
  EXPECT_EQ(pointlists.Item(1)->ArcDiff, "PR24DIFF.A??");
  EXPECT_EQ(pointlists.Item(1)->Diff, "PR24DIFF");
  {
    TBoxAnswerer answerer;
    definitions->ChooseFile = [](const QString&, const QString&) { return QStringLiteral("/lists/POINTLIST"); };
    Click(page, "ListArchivePick");
    EXPECT_EQ(answerer.Texts, QStringList{QStringLiteral("Kann Dateinamenmuster nicht erkennen!")});
  }
  EXPECT_NE(pointlists.Item(1)->ArcList, "POINTLIST");

  const std::filesystem::path filebase(settings.Filebase);
  std::filesystem::create_directories(filebase / "AMILISTS");
  std::filesystem::create_directories(dir.Path() / "elsewhere");
  definitions->ChooseDirectory = [&](const QString&, const QString&) {
    return QString::fromStdString((dir.Path() / "elsewhere").string());
  };
  Click(page, "ListAreaPick");
  EXPECT_EQ(pointlists.Item(1)->ListArea, "");
  definitions->ChooseDirectory = [&](const QString&, const QString&) {
    return QString::fromStdString((filebase / "AMILISTS").string());
  };
  Click(page, "ListAreaPick");
  EXPECT_EQ(pointlists.Item(1)->ListArea, "AMILISTS");

  // Sorting by name; the fields follow the selection and hide without one.
  Click(page, "PointlistsSort");
  EXPECT_EQ(pointlists.Name(0), u"Amiganet");
  List("PointlistsList")->setCurrentRow(1);
  EXPECT_EQ(text("ListName"), QStringLiteral("Fidonet"));
  Click(page, "PointlistsDelete");
  Click(page, "PointlistsDelete");
  EXPECT_EQ(pointlists.Count(), 0);
  EXPECT_TRUE(fields->isHidden());
}
}  // namespace

TEST_F(SettingsDialog, FilterListsAddWithPropertiesMoveAndDelete) {
  Open();
  EXPECT_EQ(Child<QPushButton>(window.get(), "ImportFiltersUp")->text(), QStringLiteral("&Hoch"));
  EXPECT_EQ(Child<QPushButton>(window.get(), "ExportFiltersDown")->text(), QStringLiteral("&Runter"));
  Click(window.get(), "ImportFiltersAdd");
  ASSERT_EQ(importFilters.Count(), 1);
  EXPECT_EQ(importFilters.Name(0), u"Neuer Filter");
  auto* opened = dynamic_cast<QWidget*>(importFilters.Item(0)->PropertiesWindow);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->windowTitle(), QStringLiteral("Eigenschaften von Neuer Filter"));
  Type(opened, "Desc", QStringLiteral("Werbung"));
  Click(opened, "BtnOK");
  EXPECT_EQ(List("ImportFiltersList")->item(0)->text(), QStringLiteral("Werbung"));

  Click(window.get(), "ImportFiltersAdd");
  Click(window.get(), "ExportFiltersAdd");
  EXPECT_EQ(exportFilters.Count(), 1);
  ASSERT_EQ(importFilters.Count(), 2);
  EXPECT_EQ(List("ImportFiltersList")->currentRow(), 1);
  Click(window.get(), "ImportFiltersUp");
  EXPECT_EQ(importFilters.Name(0), u"Neuer Filter");
  EXPECT_EQ(List("ImportFiltersList")->currentRow(), 0);

  // Deleting a filter closes its window; a double click opens one.
  QPointer<QWidget> second = dynamic_cast<QWidget*>(importFilters.Item(0)->PropertiesWindow);
  ASSERT_FALSE(second.isNull());
  Click(window.get(), "ImportFiltersDelete");
  FreeClosedWindows();
  EXPECT_TRUE(second.isNull());
  ASSERT_EQ(importFilters.Count(), 1);
  QListWidget* rows = List("ImportFiltersList");
  emit rows->itemDoubleClicked(rows->item(0));
  EXPECT_NE(importFilters.Item(0)->PropertiesWindow, nullptr);
}

// A running import or export reads the filters: neither the lists nor a
// filter change under it.
TEST_F(SettingsDialog, FiltersDoNotChangeWhileWorkRuns) {
  TFilter filter;
  filter.Name = u"Werbung";
  importFilters.AddFilter(filter);
  exportFilters.AddFilter(filter);
  Open();
  List("ImportFiltersList")->setCurrentRow(0);
  Click(window.get(), "ImportFiltersProperties");
  auto* opened = dynamic_cast<QWidget*>(importFilters.Item(0)->PropertiesWindow);
  ASSERT_NE(opened, nullptr);
  workRunning = true;
  TBoxAnswerer user;
  List("ExportFiltersList")->setCurrentRow(0);
  for (const char* button : {"ImportFiltersAdd", "ImportFiltersDelete", "ExportFiltersDelete", "ExportFiltersAdd"})
    Click(window.get(), button);
  Type(opened, "Desc", QStringLiteral("Anders"));
  Click(opened, "BtnApply");
  EXPECT_EQ(user.Texts.size(), 5);
  EXPECT_EQ(importFilters.Count(), 1);
  EXPECT_EQ(exportFilters.Count(), 1);
  EXPECT_EQ(importFilters.Name(0), u"Werbung");
  EXPECT_EQ(importFilters.Item(0)->Name, u"Werbung");
}
