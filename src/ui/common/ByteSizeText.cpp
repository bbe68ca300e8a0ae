#include "ui/common/ByteSizeText.h"

#include <QLocale>

#include "ui/common/MainTexts.h"

QString ByteSizeText(int64_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + QLatin1Char(' ') + MainText("Msg_Bytes");
  const double kilobytes = static_cast<double>(bytes) / 1024.0;
  // A size just below a megabyte would round up to "1024.0 KB".
  if (kilobytes < 1023.95) return QLocale().toString(kilobytes, 'f', 1) + QStringLiteral(" KB");
  return QLocale().toString(kilobytes / 1024.0, 'f', 1) + QStringLiteral(" MB");
}
