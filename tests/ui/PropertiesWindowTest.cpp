// What every properties window does alike: one window per object, the
// "OK" / "Abbrechen" / "Übernehmen" row, closing when its object goes away,
// and following the language. Each window's own pages are tested beside it.
#include <gtest/gtest.h>

#include <QPointer>

#include "LanguageTestHelpers.h"
#include "PropertiesWindowSubjects.h"

namespace {

template <class TSubject>
class PropertiesWindow : public TWindowTest<TSubject> {
protected:
  using TWindow = typename TSubject::TWindow;
  bool ApplyEnabled(TWindow* window) { return Child<QPushButton>(window, "BtnApply")->isEnabled(); }
  // Opens the object's window, freeing a closed one first.
  TWindow* Reopen() {
    FreeClosedWindows();
    return this->Open();
  }
};

using Subjects = ::testing::Types<TMailBoxSubject, TPackerSubject, TNetLinkSubject, TAreaSubject, TFilterSubject>;
TYPED_TEST_SUITE(PropertiesWindow, Subjects);

TYPED_TEST(PropertiesWindow, OneWindowPerObjectAndApplyStoresAndStaysOpen) {
  QPointer<typename TestFixture::TWindow> window = this->Open();
  EXPECT_EQ(this->Open(), window.data());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(this->ApplyEnabled(window));
  this->ChangeOneValue(window);
  EXPECT_TRUE(this->ApplyEnabled(window));
  EXPECT_FALSE(this->ValueStored());
  Click(window, "BtnApply");
  EXPECT_TRUE(this->ValueStored());
  EXPECT_FALSE(this->ApplyEnabled(window));
  FreeClosedWindows();
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  window->close();
}

TYPED_TEST(PropertiesWindow, CancelClosesWithoutStoring) {
  QPointer<typename TestFixture::TWindow> window = this->Open();
  this->ChangeOneValue(window);
  Click(window, "BtnCancel");
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(this->ValueStored());

  window = this->Open();  // a new window, showing the stored values
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(this->ApplyEnabled(window));
  window->close();
}

TYPED_TEST(PropertiesWindow, OkStoresAndCloses) {
  QPointer<typename TestFixture::TWindow> window = this->Open();
  this->ChangeOneValue(window);
  Click(window, "BtnOK");
  EXPECT_TRUE(this->ValueStored());
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());
}

TYPED_TEST(PropertiesWindow, ClosesWhenItsObjectGoesAway) {
  QPointer<typename TestFixture::TWindow> window = this->Open();
  this->ChangeOneValue(window);
  this->RemoveObject();
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());
}

TYPED_TEST(PropertiesWindow, AFreedWindowIsForgottenByItsObject) {
  delete this->Open();
  QPointer<typename TestFixture::TWindow> window = this->Open();
  ASSERT_FALSE(window.isNull());
  this->RemoveObject();
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());
}

// Every text follows the language and comes back exactly; the shown values
// stay, so the change is nothing to apply and OK stores what it would have
// stored without it.
TYPED_TEST(PropertiesWindow, FollowsTheLanguageAndALanguageChangeIsNoChange) {
  TBuiltInLanguageAtEnd builtIn;
  Click(this->Open(), "BtnOK");
  const std::string unswitched = this->Stored();

  QPointer<typename TestFixture::TWindow> window = this->Reopen();
  const QStringList german = ShownTexts(window);
  SwitchLanguage(MarkedLanguage(window));
  EXPECT_EQ(UnmarkedTexts(window), QStringList());
  EXPECT_FALSE(this->ApplyEnabled(window));
  SwitchLanguage(nullptr);
  EXPECT_EQ(ShownTexts(window), german);

  SwitchLanguage(MarkedLanguage(window));
  Click(window, "BtnOK");
  EXPECT_EQ(this->Stored(), unswitched);
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());
}

}  // namespace
