#pragma once
// The reading pane: a read-only text browser showing the body of the current
// message as rendered by TMessageRenderer, with its header fields (date,
// sender, receiver, subject; above them a warning for mail from a caller
// without a password) fixed above the scrolling body, in the reader's
// font and colours (kludges in their configured colour, each quote level in
// its own shade of the quote colour; styled markup as bold, italic and
// underlined text). The document holds the body only.
//
// Sender and receiver are links in FidoNet and internal areas; clicking one
// emits SenderClicked or ReceiverClicked. The view never changes the
// message or its area: marking it read is the window's job. The labels are
// those of the current language when the message is shown; after a change
// of language the owner shows the message again.
#include <QTextBrowser>
#include <optional>

#include "core/Settings.h"
#include "msgbase/view/MessageRenderer.h"

class TArea;
class TMail;

class TReadingView : public QTextBrowser {
  Q_OBJECT
public:
  explicit TReadingView(QWidget* parent = nullptr);

  // Reader colours ("Display") and font ("Fonts\Mailreader").
  void SetAppearance(const TSettings& settings);
  // The "Kludges", "Textstyles" and "ROT-13" switches.
  void SetOptions(const TRenderOptions& options) { options_ = options; }
  const TRenderOptions& Options() const { return options_; }
  // A character set chosen in the encoding menu; none: the message's own.
  void SetForcedCharset(std::optional<uint8_t> charset) { forced_ = charset; }
  std::optional<uint8_t> ForcedCharset() const { return forced_; }

  // Shows `mail` of `area` (null: no area, the configured default
  // character set applies); a null mail empties the view.
  void DisplayMessage(const TMail* mail, const TArea* area, int32_t configuredDefaultCharset);
  // The character set of the message shown.
  uint8_t DisplayCharset() const { return charset_; }
  // The header fields above the body.
  QTextBrowser* HeaderView() const { return header_; }
  // The colour of quotes `level` deep (1: the configured quote colour).
  QColor QuoteColor(int level) const;

signals:
  void SenderClicked();
  void ReceiverClicked();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  // The header takes the room its lines need above the body.
  void LayoutHeader();

  QTextBrowser* header_;
  TRenderOptions options_;
  std::optional<uint8_t> forced_;
  uint8_t charset_ = 0;
  QColor text_, background_, quote_, kludge_;
};
