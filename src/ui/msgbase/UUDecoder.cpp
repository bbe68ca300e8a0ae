/*
 * Provides a dialog that shows message lines in a fixed-width pane and decodes them into a chosen
 * directory. Decode first checks the directory field. It then takes the pane's current text, so
 * edits count, and turns the pane into a log. It passes the lines to UUDecodeLines, and each
 * reported event becomes one localized log line. Progress follows the line index given back by the
 * decoder. The dialog deletes itself when closed.
 */
#include "ui/msgbase/UUDecoder.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "core/MsgLangRes.h"
#include "msgbase/text/UUDecode.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/MainTexts.h"

namespace {
// These are the German default texts for the keys used below. Msg_Begin receives the line, the
// name and the mode, in that order, as Decode passes them.
const TMsgText Texts[] = {
    {"Msg_Start", u"Beginne Dekodierung"},
    {"Msg_Begin", u"Zeile %d: %s (%s)"},
    {"Msg_OpenError", u"FEHLER: Konnte Datei nicht öffnen: %s"},
    {"Msg_Garbage", u"  Datenmüll in Zeile %d übersprungen"},
    {"Msg_Done", u"Fertig (%d Bytes): %s"},
    {"Msg_Incomplete", u"  Unvollständig in Zeile %d: das Ende der Datei fehlt, nichts gespeichert"},
    {"Msg_WriteError", u"FEHLER: %s"},
    {"Msg_End", u"Dekodierung beendet"},
    {"Msg_Close", u"Schließen"},
    {"Msg_NoDirectory", u"Bitte geben Sie einen Zielpfad an."},
};
const TsmlMsgLangRes Messages("TUUDecoder", Texts);

QString Text(const char* key, const QStringList& args = {}) { return LangText(Messages, key, args); }
}  // namespace

TUUDecoder::TUUDecoder(const QStringList& lines, const QString& directory, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UUDecoder"));
  setWindowTitle(QStringLiteral("Text UUDecoden"));
  // Closing destroys the dialog, so callers must not keep its pointer after close.
  setAttribute(Qt::WA_DeleteOnClose);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("TextPane"));
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Joined with '\n'; Decode splits on the same character again.
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  directory_ = new QLineEdit(directory, this);
  directory_->setObjectName(QStringLiteral("EdDirectory"));
  auto* label = new QLabel(QStringLiteral("Zielpfad:"), this);
  label->setBuddy(directory_);
  auto* choose = new QToolButton(this);
  choose->setObjectName(QStringLiteral("BtChooseDirectory"));
  choose->setText(QStringLiteral("..."));
  progress_ = new QProgressBar(this);
  decode_ = new QPushButton(QStringLiteral("Dekodieren"), this);
  decode_->setObjectName(QStringLiteral("BtDecode"));
  decode_->setDefault(true);
  close_ = new QPushButton(QStringLiteral("&Abbruch"), this);
  close_->setObjectName(QStringLiteral("BtClose"));

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(directory_, 1);
  row->addWidget(choose);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(progress_, 1);
  buttons->addWidget(decode_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addLayout(row);
  layout->addLayout(buttons);
  resize(640, 480);

  connect(choose, &QToolButton::clicked, this, [this] {
    QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), directory_->text());
    if (!chosen.isEmpty()) directory_->setText(chosen);
  });
  connect(decode_, &QPushButton::clicked, this, [this] { Decode(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  lang_ = new TsmlFormLangRes(this, "TUUDecoder");
  lang_->Apply();
}

void TUUDecoder::Log(const QString& line) { text_->appendPlainText(line); }

bool TUUDecoder::Decode() {
  const QString directory = directory_->text().trimmed();
  if (directory.isEmpty()) {
    // The hint is shown as a placeholder, which is visible because the field is empty. Nothing
    // else changes and false is returned.
    directory_->setPlaceholderText(Text("Msg_NoDirectory"));
    directory_->setFocus();
    return false;
  }
  std::vector<std::string> lines;
  // toStdString converts each line to UTF-8 for the decoder.
  for (const QString& line : text_->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  text_->clear();
  // The progress range is counted in lines, to match the index the decoder reports.
  progress_->setRange(0, static_cast<int>(lines.size()));
  Log(Text("Msg_Start"));
  // Both buttons are hidden during the run. Only close_ comes back, so Decode cannot be started a
  // second time from the dialog.
  decode_->hide();
  close_->hide();
  auto report = [this](const TUUReport& r) {
    const QString name = QString::fromStdString(r.Name);
    const QString line = QString::number(r.Line);
    switch (r.Event) {
      case TUUEvent::Begin:
        // The mode is padded to three uppercase hex digits; 0x1a4 gives "1A4" and 0x7 gives "007".
        Log(Text("Msg_Begin", {line, name, QStringLiteral("%1").arg(r.Mode, 3, 16, QLatin1Char('0')).toUpper()}));
        break;
      case TUUEvent::OpenFailed: Log(Text("Msg_OpenError", {QString::fromStdString(r.Reason)})); break;
      case TUUEvent::Garbage: Log(Text("Msg_Garbage", {line})); break;
      case TUUEvent::Done:
        Log(Text("Msg_Done", {QString::number(r.Bytes), QString::fromStdString(r.File.string())}));
        break;
      case TUUEvent::Incomplete: Log(Text("Msg_Incomplete", {line})); break;
      case TUUEvent::WriteFailed: Log(Text("Msg_WriteError", {QString::fromStdString(r.Reason)})); break;
    }
  };
  UUDecodeLines(lines, directory.toStdString(), report, [this](size_t i) { progress_->setValue(static_cast<int>(i)); });
  // The bar is set to full afterwards, since the reported index need not reach the maximum.
  progress_->setValue(progress_->maximum());
  Log(Text("Msg_End"));
  // The Abbruch button returns as Schließen and becomes the default, because there is nothing left
  // to cancel.
  close_->setText(Text("Msg_Close"));
  close_->setDefault(true);
  close_->show();
  return true;
}
