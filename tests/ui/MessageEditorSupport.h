#pragma once
// What the message editor tests share: the assistants' message base (NETMAIL,
// FIDO.GER and FIDO.TEST fed by the first uplink, OTHER.ECHO by the second),
// uplinks with own addresses and names, an editor context with a short lock
// wait, the questions the editor asks answered as the test says, and
// reading stored messages back.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "AssistantTestSupport.h"
#include "areamgr/LinkUplinkSource.h"
#include "msgbase/compose/Compose.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/editor/MessageEditor.h"
#include "ui/editor/OpenEditors.h"

class TAnsweringNotifier : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors << QString::fromStdU16String(text); }
  void ShowInfo(const std::u16string& text) override { Infos << QString::fromStdU16String(text); }
  bool AskYesNo(const std::u16string& text) override {
    Questions << QString::fromStdU16String(text);
    return Answer;
  }
  // Takes the choice captioned `Choice` ("&" left out); the safe one when empty.
  size_t AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices, size_t safe) override {
    Questions << QString::fromStdU16String(text);
    Choices.clear();
    for (const std::u16string& c : choices) Choices << QString::fromStdU16String(c).remove(QLatin1Char('&'));
    SafeChoice = Choices.at(static_cast<qsizetype>(safe));
    const qsizetype taken = Choices.indexOf(Choice);
    return taken < 0 ? safe : static_cast<size_t>(taken);
  }
  bool Answer = false;
  QString Choice;
  QStringList Errors, Infos, Questions, Choices;
  QString SafeChoice;
};

class TEditorSubject : public TAssistantSubject {
public:
  TEditorSubject() {
    links.Item(0)->SysopAddress = {2, 240, 1, 42};
    links.Item(0)->Sysop = u"Tom Point";
    links.Item(1)->SysopAddress = {21, 1, 2, 3};
    links.Item(1)->Sysop = u"Tom Other";
  }
  TComposeContext ComposeContext() { return {areas, texts, uplinks, meLatin1}; }
  TDraft NewIn(const char* area) { return ComposeNew(*areas.FindByName(area), ComposeContext()).Draft; }
  // A stored message of `area`, as its text.
  std::string StoredText(const char* area, int index) {
    TArea* a = areas.FindByName(area);
    TOpenArea open(*a);
    return std::string(a->ReadMessage(index)->Text());
  }
  int Count(const char* area) {
    TArea* a = areas.FindByName(area);
    TOpenArea open(*a);
    return a->Count();
  }

  TVPTexts texts;
  TLinkUplinkSource uplinks{links};
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TAnsweringNotifier notifier;
  TEditorContext context{areas, links, charsets, registry, settings, &notifier, {}, std::chrono::milliseconds(50)};
};

inline QPlainTextEdit* TextOf(QWidget* editor) { return Child<QPlainTextEdit>(editor, "MailText"); }
inline QString ReasonOf(QWidget* editor) { return Child<QLabel>(editor, "SaveReason")->text(); }

// Chooses the character set `code` in the editor's "Codierung" menu.
inline void ChooseCharset(QWidget* editor, int code) {
  for (QAction* a : Child<QMenu>(editor, "MnEncoding")->actions())
    if (a->data().toInt() == code) a->trigger();
}

// Sends and waits until the save has ended; false when it did not end.
[[nodiscard]] inline bool SendAndWait(TMessageEditor* editor) {
  QPointer<TMessageEditor> watched = editor;
  editor->Send();
  return QTest::qWaitFor([watched] { return !watched || !watched->Saving(); }, 20000);
}
