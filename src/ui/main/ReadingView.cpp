#include "ui/main/ReadingView.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <ctime>

#include "core/MsgLangRes.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/view/HeaderText.h"
#include "ui/common/SettingLooks.h"
#include "ui/main/ReadingViewFields.h"

namespace {

const QUrl SenderLink(QStringLiteral("harbinet:sender"));
const QUrl ReceiverLink(QStringLiteral("harbinet:receiver"));

bool HasLinks(uint8_t type) {
  using namespace AreaType;
  return type == Echomail || type == Badmail || type == Dupes || type == Netmail || type == Internal;
}

}  // namespace

TReadingView::TReadingView(QWidget* parent) : QTextBrowser(parent), header_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("ReadingView"));
  header_->setObjectName(QStringLiteral("ReadingHeader"));
  header_->setFrameShape(QFrame::NoFrame);
  header_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header_->hide();
  for (QTextBrowser* browser : {static_cast<QTextBrowser*>(this), header_}) {
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      if (url == SenderLink) emit SenderClicked();
      if (url == ReceiverLink) emit ReceiverClicked();
    });
  }
  SetAppearance(TSettings{});
}

QColor TReadingView::QuoteColor(int level) const {
  if (level <= 1) return quote_;
  // Deeper levels turn the hue a third further each and stay dark enough to read.
  const int hue = quote_.hsvHue() < 0 ? 210 : quote_.hsvHue();
  return QColor::fromHsv((hue + 120 * (level - 1)) % 360, std::max(quote_.hsvSaturation(), 140),
                         std::min(quote_.value(), 150));
}

void TReadingView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  LayoutHeader();
}

void TReadingView::LayoutHeader() {
  const int frame = frameWidth();
  const int width = QTextBrowser::width() - 2 * frame;
  header_->document()->setTextWidth(width);
  const int height = header_->document()->isEmpty() ? 0 : static_cast<int>(header_->document()->size().height()) + 1;
  setViewportMargins(0, height, 0, 0);
  header_->setGeometry(frame, frame, width, height);
  header_->setVisible(height > 0);
}

void TReadingView::SetAppearance(const TSettings& settings) {
  const QPalette base = QTextBrowser::palette();
  text_ = SettingColor(settings.XTextCol, base);
  background_ = SettingColor(settings.XBGCol, base);
  quote_ = SettingColor(settings.XQuoteCol, base);
  kludge_ = SettingColor(settings.XKludgeCol, base);
  QPalette p = base;
  p.setColor(QPalette::Base, background_);
  p.setColor(QPalette::Text, text_);
  setPalette(p);
  p.setColor(QPalette::Base, background_.darker(106));
  header_->setPalette(p);

  document()->setDefaultFont(SettingFont(settings.MailreaderFont));
  header_->document()->setDefaultFont(SettingFont(settings.MailreaderFont));
  LayoutHeader();
}

void TReadingView::DisplayMessage(const TMail* mail, const TArea* area, int32_t configuredDefaultCharset) {
  clear();
  header_->clear();
  LayoutHeader();
  if (!mail) return;
  std::optional<uint8_t> type;
  std::optional<int32_t> areaDefault;
  if (area) {
    type = area->Type();
    areaDefault = area->Settings().DefaultEncoding;
  }
  charset_ = ::DisplayCharset(forced_, mail->Header.Charset, areaDefault, configuredDefaultCharset);
  const TReadingFields fields =
      ReadingFields(*mail, type, charset_, LocalSeconds(static_cast<uint32_t>(std::time(nullptr)), true));
  const bool links = type && HasLinks(*type);

  QTextCursor cursor(header_->document());
  QTextCharFormat labelFormat;
  labelFormat.setForeground(kludge_);
  QTextCharFormat valueFormat;
  valueFormat.setForeground(text_);
  valueFormat.setFontWeight(QFont::Bold);
  bool first = true;
  auto headerLine = [&](const char* label, const std::u16string& value, const QUrl& link) {
    if (!first) cursor.insertBlock();
    first = false;
    cursor.insertText(QString::fromStdU16String(ReadingTexts().Msg(label)) + QLatin1Char('\t'), labelFormat);
    QTextCharFormat format = valueFormat;
    if (links && !link.isEmpty()) {
      format.setAnchor(true);
      format.setAnchorHref(link.toString());
      format.setFontUnderline(true);
    }
    cursor.insertText(QString::fromStdU16String(value), format);
  };
  if (!fields.Warning.empty()) {
    QTextCharFormat warningFormat;
    warningFormat.setForeground(QColor(Qt::red));
    warningFormat.setFontWeight(QFont::Bold);
    cursor.insertText(QString::fromStdU16String(fields.Warning), warningFormat);
    first = false;
  }
  headerLine("MSG_Date", fields.Date, {});
  headerLine("MSG_From", fields.Sender, SenderLink);
  if (fields.ReceiverShown) headerLine("MSG_To", fields.Receiver, ReceiverLink);
  headerLine("MSG_Subject", fields.Subject, {});

  LayoutHeader();

  cursor = QTextCursor(document());
  first = true;
  for (const TRenderedParagraph& p : TMessageRenderer(options_).Render(mail->Text(), charset_)) {
    if (!first) cursor.insertBlock();
    first = false;
    QTextCharFormat format;
    const int level = static_cast<int>(std::count(p.QuotePrefix.begin(), p.QuotePrefix.end(), u'>'));
    format.setForeground(p.Colour == TParagraphColour::Quote    ? QuoteColor(level)
                         : p.Colour == TParagraphColour::Kludge ? kludge_
                                                                : text_);
    cursor.insertText(QString::fromStdU16String(p.QuotePrefix), format);
    for (const TStyledRun& run : p.Runs) {
      QTextCharFormat styled = format;
      styled.setFontWeight(run.Style & TextStyle::Bold ? QFont::Bold : QFont::Normal);
      styled.setFontItalic(run.Style & TextStyle::Italic);
      styled.setFontUnderline(run.Style & TextStyle::Underline);
      cursor.insertText(QString::fromStdU16String(run.Text), styled);
    }
  }
  moveCursor(QTextCursor::Start);
}
