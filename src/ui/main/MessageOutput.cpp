#include "ui/main/MessageOutput.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "areamgr/NetLink.h"
#include "core/AtomicFile.h"
#include "core/MsgLangRes.h"
#include "core/UserNotifier.h"
#include "msgbase/model/Mail.h"
#include "outbound/PacketExport.h"
#include "ui/common/MainTexts.h"
#include "ui/msgbase/TextExportDialog.h"
#include "ui/msgbase/UUDecoder.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_ACIIHeader_Area", u"     Area"},
    {"Msg_ACIIHeader_Subject", u"  Betreff"},
    {"Msg_ACIIHeader_Sender", u" Absender"},
    {"Msg_ACIIHeader_Receiver", u"Empfänger"},
    {"Msg_ACIIHeader_Date", u"    Datum"},
    {"Msg_ACIIHeader_Time", u"     Zeit"},
    {"Msg_Invalid", u"ungültig"},
    {"Msg_TextWriteErr", u"Konnte Datei \"%s\" nicht schreiben: %s"},
    {"Msg_PrinterError", u"Fehler beim Drucken!"},
    {"Msg_ExportPacketWriteErr", u"Konnte Paket nicht speichern! %s"},
    {"Msg_ExportPacketCaption", u"Nachrichten als Mailpaket exportieren ..."},
    {"Msg_ExportPacketFilter", u"Fidonet Mailpakete (*.pkt)"},
};
const TsmlMsgLangRes Messages("TMessageOutput", Texts);

QString Text(const char* key, const QStringList& args = {}) { return LangText(Messages, key, args); }
std::u16string U16(const QString& s) { return s.toStdU16String(); }
}  // namespace

TExportLabels ExportLabels() {
  return {U16(Text("Msg_ACIIHeader_Area")), U16(Text("Msg_ACIIHeader_Subject")),
          U16(Text("Msg_ACIIHeader_Sender")), U16(Text("Msg_ACIIHeader_Receiver")),
          U16(Text("Msg_ACIIHeader_Date")), U16(Text("Msg_ACIIHeader_Time")), U16(Text("Msg_Invalid"))};
}

QString WriteMailsAsText(const TMailList& mails, const QString& path, const TTextExportOptions& options) {
  const TExportLabels labels = ExportLabels();
  TTextExportOptions each = options;
  for (const std::unique_ptr<TMail>& mail : mails) {
    errno = 0;
    if (!ExportText(*mail, path.toStdString(), each, labels))
      return Text("Msg_TextWriteErr", {path, QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO))});
    each.Append = true;
  }
  return {};
}

bool PrintMails(QPrinter& printer, const TMailList& mails, bool kludges, const QFont& font) {
  constexpr size_t PrintWidth = 80;
  const TTextExportOptions options{false, kludges, kludges, kludges};
  const TExportLabels labels = ExportLabels();
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QFont bold = font;
  bold.setBold(true);
  const int lineHeight = QFontMetrics(font, &printer).lineSpacing();
  const int pageHeight = painter.viewport().height();
  int y = 0;
  for (const std::unique_ptr<TMail>& mail : mails) {
    for (const TExportLine& line : ExportLines(*mail, options, PrintWidth, labels)) {
      if (y + lineHeight > pageHeight) {
        if (!printer.newPage()) return false;
        y = 0;
      }
      painter.setFont(line.Header ? bold : font);
      painter.drawText(0, y + QFontMetrics(painter.font(), &printer).ascent(), QString::fromStdU16String(line.Text));
      y += lineHeight;
    }
  }
  return painter.end();
}

void TMessageOutput::SaveAsText(const TMailList& mails) {
  if (mails.empty()) return;
  TAppendRequest request(parent_);
  if (request.exec() != QDialog::Accepted) return;
  const QString error = WriteMailsAsText(mails, request.FileName(), request.Options());
  if (!error.isEmpty()) notifier_.ShowError(U16(error));
}

void TMessageOutput::Print(const TMailList& mails, bool kludges, const QFont& font) {
  if (mails.empty()) return;
  QPrinter printer;
  QPrintDialog dialog(&printer, parent_);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintMails(printer, mails, kludges, font)) notifier_.ShowError(U16(Text("Msg_PrinterError")));
}

void TMessageOutput::ExportPacket(TMailList mails, const TNetLink* uplink) {
  if (mails.empty()) return;
  const QString path = QFileDialog::getSaveFileName(parent_, Text("Msg_ExportPacketCaption"), QString(),
                                                    Text("Msg_ExportPacketFilter"));
  if (path.isEmpty()) return;
  try {
    ExportPacketFile(std::move(mails), uplink ? uplink->UplinkAddress : TFidoAddr{},
                     uplink ? uplink->SysopAddress : TFidoAddr{}, path.toStdString());
  } catch (const EIoError& e) {
    notifier_.ShowError(U16(Text("Msg_ExportPacketWriteErr", {QString::fromStdString(e.what())})));
  }
}

void TMessageOutput::UUDecode(const TMailList& mails, const QString& directory) {
  if (mails.empty()) return;
  QStringList lines;
  for (const std::unique_ptr<TMail>& mail : mails)
    for (const std::u16string& line : mail->TextLines(false)) lines << QString::fromStdU16String(line);
  auto* window = new TUUDecoder(lines, directory, parent_);
  window->setModal(true);
  window->show();
}
