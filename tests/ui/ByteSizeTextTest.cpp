#include "ui/common/ByteSizeText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "QtApp.h"

// Sizes as the outbound view shows them: bytes up to a kilobyte, then one
// decimal, and never "1024.0 KB" just below a megabyte.
TEST(ByteSizeText, ChoosesTheUnitAndRoundsOnce) {
  TestApp();
  const QLocale before;
  QLocale::setDefault(QLocale::c());
  const struct {
    int64_t Bytes;
    const char* Text;
  } cases[] = {
      {0, "0 Bytes"},           {1023, "1023 Bytes"},     {1024, "1.0 KB"},         {1536, "1.5 KB"},
      {1048524, "1023.9 KB"},   {1048575, "1.0 MB"},      {1048576, "1.0 MB"},      {268435456, "256.0 MB"},
      {5368709120, "5120.0 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteSizeText(c.Bytes).toStdString(), c.Text) << c.Bytes;
  QLocale::setDefault(before);
}
