#pragma once
// The selected messages out of the program: into a text file, onto the
// printer, into a packet file, and their uuencoded files into a directory.
// Every field is decoded with the message's own character set: the text
// file is UTF-8 and the printout Unicode. A file that cannot be written is
// an error box with the reason; nothing happens without messages.
#include <QString>
#include <memory>
#include <vector>

#include "msgbase/model/MailExport.h"

class QFont;
class QPrinter;
class QWidget;
class TMail;
class TNetLink;
class TUserNotifier;

using TMailList = std::vector<std::unique_ptr<TMail>>;

// The header labels in the current language.
TExportLabels ExportLabels();
// Writes the messages one after the other into `path` (the first as the
// options say, the others appended). Returns the error text, empty when
// all went well; the messages written before a failure stay.
QString WriteMailsAsText(const TMailList& mails, const QString& path, const TTextExportOptions& options);
// The messages on `printer` in `font`, header lines in bold, wrapped at
// 80 columns; kludge, AREA and SEEN-BY lines only with `kludges`.
bool PrintMails(QPrinter& printer, const TMailList& mails, bool kludges, const QFont& font);

class TMessageOutput {
public:
  TMessageOutput(QWidget* parent, TUserNotifier& notifier) : parent_(parent), notifier_(notifier) {}

  // "Nachrichten als Textdatei (.txt) ...".
  void SaveAsText(const TMailList& mails);
  // "Drucken ...": the system print dialog, then the printout.
  void Print(const TMailList& mails, bool kludges, const QFont& font);
  // "Nachrichten als Fidonet Mailpaket (.pkt) ...": the packet reads as mail
  // from the area's uplink to the user's address there (0:0/0 both without).
  void ExportPacket(TMailList mails, const TNetLink* uplink);
  // "UUDecode": the decoding window over the messages' text lines.
  void UUDecode(const TMailList& mails, const QString& directory);

private:
  QWidget* parent_;
  TUserNotifier& notifier_;
};
