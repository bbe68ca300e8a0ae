/*
 * Tests TsmlFormLangRes, which walks a window's widgets and replaces their texts with values from
 * its section of the current language file. Keys are the object name plus a kind: Caption, Hint,
 * TextHint, Items[i], Tabs[i], ColumnCaption[i], FontName and FontSize. After SwitchLanguage the
 * windows already show the new texts. The tests pair SetCurrentLanguage with an explicit Apply or
 * ApplyMenuLanguage call. A frame with its own resource reads its own section, a child dialog is
 * skipped, and each switch starts from the built-in texts, so switching back to no language
 * restores the original window.
 */
#include "ui/common/FormLangRes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "QtApp.h"
#include "core/Language.h"

namespace {
// A window of every kind of text the walker knows, plus a frame with its
// own resource and a child window that must be left alone.
struct TSampleWindow {
  // Comma expression run first in declaration order, so the Qt application exists before the
  // QDialog member is constructed.
  bool App = (TestApp(), true);
  QDialog Window;
  QLabel* Label;
  QPushButton* Button;
  QGroupBox* Group;
  QComboBox* Combo;
  QTabWidget* Tabs;
  QTreeWidget* Tree;
  QLineEdit* Edit;
  QLabel* Count;
  QAction* Action;
  QMenu* Menu;
  QLabel* FrameLabel;
  QLabel* ChildLabel;
  // Created with Window as parent; kept here to set options and to call Apply directly.
  TsmlFormLangRes* Res;
  // Counts calls of the Retranslate hook set in the constructor.
  int Retranslated = 0;

  TSampleWindow() {
    Window.setObjectName("SampleForm");
    Window.setWindowTitle("Beispiel");
    auto* form = new QFormLayout(&Window);
    Label = new QLabel("Name:", &Window);
    Label->setObjectName("LblName");
    Label->setToolTip("Ihr Name");
    Button = new QPushButton("&Abbrechen", &Window);
    Button->setObjectName("BtnCancel");
    Group = new QGroupBox(" Verbindung ", &Window);
    Group->setObjectName("GbLink");
    Combo = new QComboBox(&Window);
    Combo->setObjectName("CbMode");
    Combo->addItems({"Aus", "An"});
    Combo->setCurrentIndex(1);
    Tabs = new QTabWidget(&Window);
    Tabs->setObjectName("PcPages");
    Tabs->addTab(new QWidget, "Allgemein");
    Tabs->addTab(new QWidget, "Pfade");
    Tree = new QTreeWidget(&Window);
    Tree->setObjectName("LvFiles");
    Tree->setHeaderLabels({"Datei", "Größe"});
    Edit = new QLineEdit(&Window);
    Edit->setObjectName("EdSearch");
    Edit->setPlaceholderText("Suchen");
    // addRow creates a label without an object name. The expected key EdSearchLabel_Caption shows
    // that such a label is keyed by its buddy's name plus "Label".
    form->addRow("Suchbegriff:", Edit);  // an unnamed label with a named buddy
    Count = new QLabel("3 Nachrichten", &Window);
    Count->setObjectName("LblCount");
    Action = new QAction("&Speichern", &Window);
    Action->setObjectName("AcSave");
    Menu = new QMenu("&Datei", &Window);
    Menu->setObjectName("MnFile");
    auto* frame = new QWidget(&Window);
    frame->setObjectName("Frame");
    FrameLabel = new QLabel("Rahmen", frame);
    FrameLabel->setObjectName("LblFrame");
    // The frame's own resource reads section TSampleFrame. English also puts a LblFrame entry
    // under TSampleWindow, and the expected "Frame" shows the window's resource leaves the frame's
    // widgets alone.
    new TsmlFormLangRes(frame, "TSampleFrame");
    // A separate dialog parented to Window. Its label keeps "Kind" even though TSampleWindow has a
    // LblChild_Caption entry.
    auto* child = new QDialog(&Window);
    ChildLabel = new QLabel("Kind", child);
    ChildLabel->setObjectName("LblChild");
    Res = new TsmlFormLangRes(&Window, "TSampleWindow");
    // LblCount keeps its text even though the file names it. The next line enables the tree header
    // columns (LvFiles_ColumnCaption).
    Res->IgnoreControls = {"LblCount"};
    Res->IncludeListViewHead = true;
    Res->Retranslate = [this] { ++Retranslated; };
  }
};

// Quoted values keep their spaces: "Name: " with a trailing space and " Connection ".
// PcPages_Tabs[1] is empty, and the expected "Pfade" shows that an empty value leaves the built-in
// text in place.
const char* const English =
    "[TSampleWindow]\n"
    "SampleForm_Caption=Sample\n"
    "LblName_Caption=\"Name: \"\n"
    "LblName_Hint=Your name\n"
    "BtnCancel_Caption=&Cancel\n"
    "GbLink_Caption=\" Connection \"\n"
    "CbMode_Items[0]=Off\n"
    "CbMode_Items[1]=On\n"
    "PcPages_Tabs[0]=General\n"
    "PcPages_Tabs[1]=\n"
    "LvFiles_ColumnCaption[0]=File\n"
    "LvFiles_ColumnCaption[1]=Size\n"
    "EdSearch_TextHint=Search\n"
    "EdSearchLabel_Caption=Search for:\n"
    "LblCount_Caption=Must not be used\n"
    "AcSave_Caption=&Save\n"
    "MnFile_Caption=&File\n"
    "LblFrame_Caption=Frame from the wrong section\n"
    "LblChild_Caption=Child from the wrong section\n"
    "[TSampleFrame]\n"
    "LblFrame_Caption=Frame\n";

TEST(FormLangRes, AppliesEveryKindOfTextAndSwitchesBackWithoutStacking) {
  TSampleWindow w;
  // Collects every checked text in a fixed order, so one list comparison pins each widget's text.
  auto texts = [&w] {
    return QStringList{w.Window.windowTitle(), w.Label->text(), w.Label->toolTip(), w.Button->text(),
                       w.Group->title(), w.Combo->itemText(0), w.Combo->itemText(1), w.Tabs->tabText(0),
                       w.Tabs->tabText(1), w.Tree->headerItem()->text(0), w.Tree->headerItem()->text(1),
                       w.Edit->placeholderText(),
                       qobject_cast<QLabel*>(qobject_cast<QFormLayout*>(w.Window.layout())->labelForField(w.Edit))->text(),
                       w.Count->text(), w.Action->text(), w.Menu->title(), w.FrameLabel->text(),
                       w.ChildLabel->text()};
  };
  const QStringList german = texts();

  SwitchLanguage(std::make_shared<TLangFile>(TLangFile::Parse(English)));
  EXPECT_EQ(texts(), (QStringList{"Sample", "Name: ", "Your name", "&Cancel", " Connection ", "Off", "On",
                                  "General", "Pfade", "File", "Size", "Search", "Search for:", "3 Nachrichten",
                                  "&Save", "&File", "Frame", "Kind"}));
  // Replacing the combo items keeps the selected entry, index 1.
  EXPECT_EQ(w.Combo->currentIndex(), 1);
  EXPECT_GE(w.Retranslated, 1);

  // This file has no LblName entry. The label falls back to "Name:" instead of keeping "Name: "
  // from English, because each switch starts from the built-in texts.
  SwitchLanguage(std::make_shared<TLangFile>(TLangFile::Parse("[TSampleWindow]\nBtnCancel_Caption=A&nnuler\n")));
  EXPECT_EQ(w.Button->text(), "A&nnuler");
  EXPECT_EQ(w.Label->text(), "Name:");  // missing now: built-in again, not the English text
  SwitchLanguage(nullptr);
  EXPECT_EQ(texts(), german);
}

TEST(FormLangRes, AutoCreateWritesTheBuiltInTextsNotTheOnesOnScreen) {
  TSampleWindow w;
  SwitchLanguage(std::make_shared<TLangFile>(TLangFile::Parse(English)));
  TLangFile made;
  // AutoCreateMode fills made with the built-in German texts, even though English is on screen.
  // Only the window's own section is written: the ignored, frame and child labels and the font
  // keys are absent.
  w.Res->Apply(made, {.AutoCreateMode = true});
  EXPECT_EQ(made.Sections(), std::vector<std::string>{"TSampleWindow"});
  EXPECT_EQ(made.Value("TSampleWindow", "BtnCancel_Caption"), u"&Abbrechen");
  EXPECT_EQ(made.Value("TSampleWindow", "GbLink_Caption"), u" Verbindung ");
  EXPECT_EQ(made.Value("TSampleWindow", "CbMode_Items[1]"), u"An");
  EXPECT_EQ(made.Value("TSampleWindow", "EdSearchLabel_Caption"), u"Suchbegriff:");
  EXPECT_EQ(made.Value("TSampleWindow", "LvFiles_ColumnCaption[1]"), u"Größe");
  EXPECT_FALSE(made.Has("TSampleWindow", "LblCount_Caption"));
  EXPECT_FALSE(made.Has("TSampleWindow", "LblFrame_Caption"));
  EXPECT_FALSE(made.Has("TSampleWindow", "LblChild_Caption"));
  EXPECT_FALSE(made.Has("TSampleWindow", "SampleForm_FontName"));
  // Applying the made file shows the built-in texts.
  SetCurrentLanguage(std::make_shared<TLangFile>(TLangFile::Parse(made.Text())));
  // Called without arguments, Apply reads the language set just above.
  w.Res->Apply();
  EXPECT_EQ(w.Button->text(), "&Abbrechen");
  SwitchLanguage(nullptr);
}

TEST(FormLangRes, TheWindowFontComesFromTheFileWhenGiven) {
  TSampleWindow w;
  SwitchLanguage(std::make_shared<TLangFile>(
      TLangFile::Parse("[TSampleWindow]\nSampleForm_FontName=DejaVu Serif\nSampleForm_FontSize=0\n")));
  EXPECT_EQ(w.Window.font().family(), "DejaVu Serif");
  EXPECT_GT(w.Window.font().pointSize(), 0);
  SwitchLanguage(nullptr);
}

// A menu with no window is handled by ApplyMenuLanguage under a given section. It reaches the
// submenu's MiMore action, and with no language it puts the remembered built-in "Öffnen" back.
TEST(FormLangRes, PopupMenusWithoutAWindowFollowTheirSection) {
  TestApp();
  QMenu menu;
  QAction* open = menu.addAction("Öffnen");
  open->setObjectName("MiOpen");
  menu.addSeparator();
  QMenu* sub = menu.addMenu("Mehr");
  QAction* more = sub->addAction("Weiteres");
  more->setObjectName("MiMore");
  SetCurrentLanguage(std::make_shared<TLangFile>(TLangFile::Parse("[TPopup]\nMiOpen_Caption=Open\nMiMore_Caption=More\n")));
  ApplyMenuLanguage(&menu, "TPopup");
  EXPECT_EQ(open->text(), "Open");
  EXPECT_EQ(more->text(), "More");
  SetCurrentLanguage(nullptr);
  ApplyMenuLanguage(&menu, "TPopup");
  EXPECT_EQ(open->text(), "Öffnen");
}
}  // namespace
