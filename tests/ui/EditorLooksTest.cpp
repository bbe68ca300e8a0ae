// The editor's colours and font, as the settings window's "Anzeige" page
// changes them: showing the message again (the page's hook) restyles every
// open editor at once, not only those opened later.
#include "MessageEditorSupport.h"
#include "ui/main/MessageListWindow.h"

namespace {

class EditorLooks : public TWindowTest<TEditorSubject> {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    window = std::make_unique<TMessageListWindow>(areas, links, texts, charsets, registry, settings);
  }
  void TearDown() override {
    window.reset();
    TWindowTest::TearDown();
  }
  std::unique_ptr<TMessageListWindow> window;
};

TEST_F(EditorLooks, ShowingTheMessageAgainRestylesEveryOpenEditor) {
  window->SetNotifier(&notifier);
  TMessageEditor* first = window->Editors()->Open(NewIn("FIDO.GER"));
  TMessageEditor* second = window->Editors()->Open(NewIn("NETMAIL"));
  settings.XEditorBGCol = 0x00FF00u;  // stored as 0x00BBGGRR: green
  settings.XEditorFGCol = 0x0000FFu;  // red
  settings.MaileditorFont = {"Serif", 17, 0, 1};
  window->RedisplayMessage();
  for (TMessageEditor* editor : {first, second}) {
    const QPalette palette = TextOf(editor)->palette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(TextOf(editor)->font().pointSize(), 17);
    EXPECT_TRUE(TextOf(editor)->font().bold());
  }
}

}  // namespace
