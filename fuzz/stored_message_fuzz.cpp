// Feeds arbitrary stored message bytes to the message parser and every query
// a reader of the message base makes of them. The first byte picks the
// character set; the rest are the stored bytes.
#include <cstddef>
#include <cstdint>

#include "msgbase/model/HBMail.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MailExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TMailHeader header;
  header.Charset = data[0] % 14;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    TMail mail(bytes, header);
    mail.Header.Charset = header.Charset;
    mail.ParseIds();
    mail.ParseDateWritten();
    mail.CharsetFromKludges();
    mail.IsEchomail();
    mail.FirstTextLine();
    mail.OriginText();
    mail.PlainText();
    mail.TextLines(true);
    mail.TextLines(false);
    mail.RefreshNames();
    mail.ExpandMacros(u"%origname %su %senddate %tossday");
    mail.ReplyTarget();
    ExportTextBlock(mail, {false, true, true, true});
    THBMail builder;
    builder.LoadFromMail(mail, [](std::string_view name) {
      return std::optional<TTargetArea>(TTargetArea{std::string(name), true});
    });
    builder.Build();
  } catch (const EBrokenMessage&) {
  }
  return 0;
}
