// The shipped language files against the program: the German file holds
// exactly the built-in texts of every window and message list (made with
// the auto-create mode), the English file translates every one of them, and
// in English no window shows a German text.
//
// After adding or changing built-in texts, run
//   HARBINET_WRITE_LANG=1 lang_tests --gtest_filter='LanguageFiles.TheGermanFile*'
// to rewrite data/lang_Deutsch.ini; the test then lists the keys the English
// file lacks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "msgbase/text/DefaultTextGroup.h"
#include "ui/QtApp.h"
#include "lang/WindowCatalog.h"
#include "core/Language.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "ui/common/FormLangRes.h"

namespace {
const std::filesystem::path DataDir = HARBINET_DATA_DIR;

// Auto-create over every window and message list, sections sorted by name.
TLangFile BuiltInTexts() {
  TLangFile made;
  TLangSwitches create{.AutoCreateMode = true};
  {
    TWindowCatalog catalog;
    for (QWidget* window : catalog.Windows())
      for (TsmlFormLangRes* res : window->findChildren<TsmlFormLangRes*>()) res->Apply(made, create);
  }
  for (const TsmlMsgLangRes* list : TsmlMsgLangRes::All()) list->AutoCreate(made, create);
  std::vector<std::string> sections = made.Sections();
  std::sort(sections.begin(), sections.end());
  TLangFile sorted(DataDir / "lang_Deutsch.ini");
  for (const std::string& section : sections)
    for (const std::string& key : made.Keys(section))
      ReadText(sorted, create, section, key, made.Value(section, key));
  return sorted;
}

std::set<std::pair<std::string, std::string>> KeysOf(const TLangFile& file) {
  std::set<std::pair<std::string, std::string>> keys;
  for (const std::string& section : file.Sections())
    for (const std::string& key : file.Keys(section)) keys.emplace(section, key);
  return keys;
}

class LanguageFiles : public ::testing::Test {
protected:
  void SetUp() override { TestApp(); }
  void TearDown() override { SwitchLanguage(nullptr); }
};

TEST_F(LanguageFiles, TheGermanFileHoldsExactlyTheBuiltInTexts) {
  TLangFile builtIn = BuiltInTexts();
  ASSERT_FALSE(builtIn.Empty());
  if (std::getenv("HARBINET_WRITE_LANG")) {
    builtIn.Save();
    TLangFile english = TLangFile::Load(DataDir / "lang_English.ini");
    for (const auto& [section, key] : KeysOf(builtIn))
      if (!english.Has(section, key))
        std::cout << "missing in English: [" << section << "] " << key << "="
                  << Utf16ToUtf8(builtIn.Value(section, key)) << "\n";
  }
  TLangFile shipped = TLangFile::Load(DataDir / "lang_Deutsch.ini");
  EXPECT_EQ(KeysOf(shipped), KeysOf(builtIn)) << "rewrite it with HARBINET_WRITE_LANG=1 (see the top of this file)";
  for (const auto& [section, key] : KeysOf(builtIn))
    EXPECT_EQ(shipped.Value(section, key), builtIn.Value(section, key)) << "[" << section << "] " << key;
}

TEST_F(LanguageFiles, TheEnglishFileTranslatesEveryBuiltInText) {
  TLangFile german = TLangFile::Load(DataDir / "lang_Deutsch.ini");
  TLangFile english = TLangFile::Load(DataDir / "lang_English.ini");
  ASSERT_FALSE(english.Empty());
  for (const auto& [section, key] : KeysOf(german)) {
    std::string where = "[" + section + "] " + key;
    std::u16string de = german.Value(section, key), en = english.Value(section, key);
    EXPECT_TRUE(english.Has(section, key)) << where;
    EXPECT_TRUE(de.empty() || !en.empty()) << where;
    EXPECT_TRUE(PlaceholdersMatch(de, en)) << where;
  }
  for (const auto& [section, key] : KeysOf(english))
    EXPECT_TRUE(german.Has(section, key)) << "stale key [" << section << "] " << key;
  EXPECT_EQ(AvailableLanguages(DataDir), (std::vector<std::string>{"Deutsch", "English"}));
}

// Words of the texts of `file`, lower case, three letters or more.
std::set<QString> WordsOf(const TLangFile& file) {
  std::set<QString> words;
  static const QRegularExpression word(QStringLiteral("[\\p{L}]{3,}"));
  for (const auto& [section, key] : KeysOf(file)) {
    QString text = QString::fromStdU16String(file.Value(section, key)).remove(QLatin1Char('&'));
    for (auto it = word.globalMatch(text); it.hasNext();) words.insert(it.next().captured().toLower());
  }
  return words;
}

// Every text a window shows (titles, captions, items, tips, column titles
// and the first rows of its lists), each after the name of the object that
// shows it and a unit separator.
QStringList VisibleTexts(QWidget* window) {
  QStringList texts{window->windowTitle(), window->toolTip()};
  QList<QObject*> objects = window->findChildren<QObject*>();
  for (QObject* o : objects) {
    QString name = o->objectName() + QChar(0x1F);
    if (auto* a = qobject_cast<QAction*>(o)) texts << name + a->text() << name + a->toolTip();
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    texts << name + w->toolTip() << name + w->windowTitle();
    if (auto* l = qobject_cast<QLabel*>(w)) texts << name + l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << name + b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) texts << name + g->title();
    if (auto* m = qobject_cast<QMenu*>(w)) texts << name + m->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts << name + e->placeholderText();
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) texts << name + c->itemText(i);
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) texts << name + t->tabText(i);
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
      QAbstractItemModel* model = v->model();
      for (int c = 0; c < model->columnCount(); ++c)
        texts << name + model->headerData(c, Qt::Horizontal).toString();
      std::function<void(const QModelIndex&, int)> rows = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < std::min(model->rowCount(parent), 50); ++r)
          for (int c = 0; c < model->columnCount(parent); ++c) {
            QModelIndex index = model->index(r, c, parent);
            texts << name + index.data().toString() << name + index.data(Qt::ToolTipRole).toString();
            if (c == 0 && depth < 4) rows(index, depth + 1);
          }
      };
      rows(QModelIndex(), 0);
    }
  }
  return texts;
}

TEST_F(LanguageFiles, NoWindowShowsAGermanTextInEnglish) {
  TLangFile german = TLangFile::Load(DataDir / "lang_Deutsch.ini");
  auto english = std::make_shared<TLangFile>(TLangFile::Load(DataDir / "lang_English.ini"));
  // German words are the built-in texts' words that no English text uses.
  std::set<QString> germanWords = WordsOf(german), englishWords = WordsOf(*english);
  for (const QString& w : englishWords) germanWords.erase(w);
  static const QRegularExpression word(QStringLiteral("[\\p{L}]{3,}"));
  static const QRegularExpression umlaut(QStringLiteral("[äöüÄÖÜß]"));

  // A profile made in English: what the program names when it makes it
  // (default folders, the first uplink) is named in English too.
  SwitchLanguage(english);
  TWindowCatalog catalog;
  for (QWidget* window : catalog.Windows()) {
    for (const QString& named : VisibleTexts(window)) {
      QString text = named.section(QChar(0x1F), -1).remove(QLatin1Char('&'));
      bool isGerman = umlaut.match(text).hasMatch();
      for (auto it = word.globalMatch(text); !isGerman && it.hasNext();)
        isGerman = germanWords.count(it.next().captured().toLower()) != 0;
      EXPECT_FALSE(isGerman) << window->metaObject()->className() << " shows \""
                             << QString(named).replace(QChar(0x1F), QStringLiteral(": ")).toStdString() << "\"";
    }
  }
}

TEST_F(LanguageFiles, EveryMessageListSpeaksEnglish) {
  auto english = std::make_shared<TLangFile>(TLangFile::Load(DataDir / "lang_English.ini"));
  SetCurrentLanguage(english);
  for (const TsmlMsgLangRes* list : TsmlMsgLangRes::All())
    for (const TMsgText& entry : list->List())
      EXPECT_TRUE(entry.Text.empty() || english->Has(list->Section(), entry.Name))
          << "[" << list->Section() << "] " << entry.Name;
}
// The templates a new text group gets are the English ones in English,
// placeholders and all (a translation with other placeholders would fall
// back to the German text).
TEST_F(LanguageFiles, TheDefaultTemplatesAreEnglishInEnglish) {
  SetCurrentLanguage(std::make_shared<TLangFile>(TLangFile::Load(DataDir / "lang_English.ini")));
  const TTextGroup group = NewDefaultTextGroup(u"Anna");
  EXPECT_EQ(group.Name, u"New group");
  EXPECT_EQ(group.NewHeader, (std::vector<std::u16string>{u"Hello %newdestfirst,", u""}));
  EXPECT_EQ(group.ReplyHeader, (std::vector<std::u16string>{u"Hello %of!", u"", u"On %dt you wrote to %dn:", u""}));
  EXPECT_EQ(group.CommentHeader.front(), u"//Hello %df,//");
  EXPECT_EQ(group.ForwardHeader[3], u"> Area: *%ar*");
  EXPECT_EQ(group.ForwardFooter[1].size(), 77u);
  EXPECT_EQ(group.ReplyFooter, (std::vector<std::u16string>{u"", u"See you ...", std::u16string(15, u' ') + u"Anna"}));
  SetCurrentLanguage(std::make_shared<TLangFile>(TLangFile::Load(DataDir / "lang_Deutsch.ini")));
  EXPECT_EQ(NewDefaultTextGroup(u"").ReplyHeader.front(), u"Hallo %of!");
}

}  // namespace
