#include "ui/editor/EditorFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>

#include "msgbase/text/UUEncode.h"
#include "ui/editor/EditorTexts.h"

QString AttachRefusal(const QString& path) {
  const QByteArray bytes = path.toUtf8();
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (bytes.size() > AttachPathMaxBytes || !ascii)
    return EditorText("Msg_AttachPathUnfit", {path, QString::number(AttachPathMaxBytes)});
  return {};
}

QStringList UUEncodedFile(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = EditorText("Msg_OpenError", {path});
    return {};
  }
  // Read one byte more than allowed: a file that grew meanwhile is refused too.
  const QByteArray bytes = file.read(static_cast<qint64>(UUEncodeMaxBytes) + 1);
  if (file.error() != QFileDevice::NoError) {
    error = EditorText("Msg_ReadError", {path});
    return {};
  }
  if (bytes.size() > static_cast<qint64>(UUEncodeMaxBytes)) {
    error = EditorText("Msg_TooLongForUUEncode", {QString::number(UUEncodeMaxBytes)});
    return {};
  }
  QStringList lines;
  const std::string name = QFileInfo(path).fileName().toStdString();
  for (const std::string& line : UUEncodeLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), name))
    lines << QString::fromStdString(line);
  return lines;
}
