// A label too narrow for its text shows it cut with a mark and the whole
// text as its tool tip; wide enough, it shows the text as it is.
#include <gtest/gtest.h>

#include "QtApp.h"
#include "ui/common/ElidedLabel.h"

TEST(ElidedLabel, CutsWithAMarkAndKeepsTheWholeTextAsToolTip) {
  TestApp();
  TElidedLabel label;
  label.show();
  const QString title = QStringLiteral("FIDO.CHAT - General chat in English about everything under the sun");
  label.SetFullText(title);
  label.resize(80, 30);
  EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
  EXPECT_LT(label.text().size(), title.size());
  EXPECT_EQ(label.toolTip(), title);
  EXPECT_EQ(label.minimumSizeHint().width(), 0);

  label.resize(label.fontMetrics().horizontalAdvance(title) + 20, 30);
  EXPECT_EQ(label.text(), title);
  EXPECT_TRUE(label.toolTip().isEmpty());
}
