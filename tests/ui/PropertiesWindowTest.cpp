// What every properties window does alike: one window per object, the
// "OK" / "Abbrechen" / "Übernehmen" row, and closing when its object goes
// away. Each window's own pages are tested beside it.
#include <gtest/gtest.h>

#include <QPointer>

#include "PropertiesWindowSubjects.h"

namespace {

template <class TSubject>
class PropertiesWindow : public TWindowTest<TSubject> {
protected:
  using TWindow = typename TSubject::TWindow;
  bool ApplyEnabled(TWindow* window) { return Child<QPushButton>(window, "Apply")->isEnabled(); }
};

using Subjects = ::testing::Types<TMailBoxSubject, TPackerSubject, TNetLinkSubject, TAreaSubject>;
TYPED_TEST_SUITE(PropertiesWindow, Subjects);

TYPED_TEST(PropertiesWindow, OneWindowPerObjectAndApplyStoresAndStaysOpen) {
  QPointer<typename TestFixture::TWindow> window = this->Open();
  EXPECT_EQ(this->Open(), window.data());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(this->ApplyEnabled(window));
  this->ChangeOneValue(window);
  EXPECT_TRUE(this->ApplyEnabled(window));
  EXPECT_FALSE(this->ValueStored());
  Click(window, "Apply");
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
  Click(window, "Cancel");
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
  Click(window, "OK");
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

}  // namespace
