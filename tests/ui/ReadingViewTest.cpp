// The reading pane: the header field rules (character set, date with time
// zones, addresses by area kind) and the view drawing header and body.
#include "ui/main/ReadingView.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QScrollBar>
#include <QTextBlock>
#include <cstdlib>
#include <ctime>

#include "QtApp.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetNames.h"
#include "ui/main/ReadingViewFields.h"

namespace {

// Reader in Berlin for the whole test program run.
class TBerlinTime {
public:
  TBerlinTime() {
    const char* old = std::getenv("TZ");
    if (old) old_ = old;
    had_ = old != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  ~TBerlinTime() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::string old_;
  bool had_ = false;
};

std::string Narrow(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

TMail Message(const std::string& text, TFidoAddr from = {2, 240, 1, 0}, TFidoAddr to = {2, 240, 2, 0}) {
  TMailHeader h;
  h.OrigAddr = from;
  h.DestAddr = to;
  h.Charset = meLatin1;
  return TMail(StoredBytes(text, "01 Jun 20  12:00:00", "Bob Empf\xE4nger", "Ann Absender", "Gr\xFC\xDF" "e"), h);
}

TEST(ReadingViewFields, DisplayCharsetPrefersForcedThenMessageThenAreaThenConfigured) {
  EXPECT_EQ(DisplayCharset(meUTF8, meIBMPC, meLatin1, meCP866), meUTF8);
  EXPECT_EQ(DisplayCharset({}, meIBMPC, meLatin1, meCP866), meIBMPC);
  EXPECT_EQ(DisplayCharset({}, meUnspecified, meLatin1, meCP866), meLatin1);
  EXPECT_EQ(DisplayCharset({}, meOther, {}, meCP866), meCP866);
}

TEST(ReadingViewFields, DateShowsTheSendersTimeAndTheReadersWhenTheyDiffer) {
  TBerlinTime berlin;
  const uint32_t now = DateTimeToUnix({2024, 1, 1, 12, 0, 0});
  auto date = [now](TMsgDateTime written, bool utc, std::optional<int> offset) {
    TMailHeader h;
    h.DateWritten = DateTimeToUnix(written);
    if (utc) h.Status |= MailStatus::WrittenUtc;
    return Narrow(DateField(h, offset, now));
  };
  const char* const berlinNoon = "Mo, 01.06.2020 12:00 Uhr  ";
  EXPECT_EQ(Narrow(DateField(TMailHeader{}, 120, now)), "(unbekannt)  ");
  EXPECT_EQ(date({2020, 6, 1, 12, 0, 0}, false, {}), berlinNoon);
  EXPECT_EQ(date({2020, 6, 1, 10, 0, 0}, true, {}), berlinNoon);
  EXPECT_EQ(date({2020, 6, 1, 10, 0, 0}, true, 120), berlinNoon);
  EXPECT_EQ(date({2020, 6, 1, 12, 0, 0}, false, 120), berlinNoon);
  EXPECT_EQ(date({2020, 6, 1, 16, 0, 0}, true, -240),
            "Mo, 01.06.2020 18:00 Uhr (Mo, 01.06.2020 12:00 Uhr beim Absender)  ");
  EXPECT_EQ(date({2020, 6, 1, 12, 0, 0}, false, 60),
            "Mo, 01.06.2020 13:00 Uhr (Mo, 01.06.2020 12:00 Uhr beim Absender)  ");
  // The relative rules apply to the sender's time as well.
  const uint32_t today = DateTimeToUnix({2020, 6, 1, 20, 0, 0});
  TMailHeader h;
  h.DateWritten = DateTimeToUnix({2020, 6, 1, 10, 0, 0});
  h.Status = MailStatus::WrittenUtc;
  EXPECT_EQ(Narrow(DateField(h, 120, today)), "Heute, 12:00 Uhr  ");
}

TEST(ReadingViewFields, AddressesFollowTheAreaKind) {
  using namespace AreaType;
  const TMail net = Message("Hi\r");
  const TMail echo = Message("AREA:FIDO\rHi\r");
  const TMail zero = Message("Hi\r", TFidoAddr{});
  struct Case {
    const TMail* mail;
    std::optional<uint8_t> type;
    const char* sender;
    const char* receiver;
    bool receiverShown;
  } cases[] = {
      {&net, Netmail, "Ann Absender (2:240/1)", "Bob Empfänger (2:240/2)", true},
      {&net, Echomail, "Ann Absender (2:240/1)", "Bob Empfänger", true},
      {&net, Badmail, "Ann Absender (2:240/1)", "Bob Empfänger (2:240/2)", true},
      {&echo, Dupes, "Ann Absender (2:240/1)", "Bob Empfänger", true},
      {&zero, Echomail, "Ann Absender", "Bob Empfänger", true},
      {&net, Internal, "Ann Absender", "Bob Empfänger", true},
      {&net, Report, "Ann Absender", "Bob Empfänger", false},
      {&net, {}, "Ann Absender", "Bob Empfänger", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? int(*c.type) : -1);
    TReadingFields f = ReadingFields(*c.mail, c.type, meLatin1, 0);
    EXPECT_EQ(Narrow(f.Sender), c.sender);
    EXPECT_EQ(Narrow(f.Receiver), c.receiver);
    EXPECT_EQ(f.ReceiverShown, c.receiverShown);
    EXPECT_EQ(Narrow(f.Subject), "Grüße");
  }
}

// Widgets need the application before they are made.
struct TAppReady {
  TAppReady() { TestApp(); }
};

class ReadingView : public ::testing::Test {
protected:
  void SetUp() override {
    areas.SetDirectory(dir.path().toStdString());
    echo = areas.AddAreaSilently("FIDO", "FIDO", AreaType::Echomail, -1);
    report = areas.AddAreaSilently("REPORT", "REPORT", AreaType::Report, -1);
    settings.XQuoteCol = 0x0000FF;   // red
    settings.XKludgeCol = 0x808080;  // grey
    settings.XTextCol = 0x000000;
    view.SetAppearance(settings);
  }

  // The lines of the body, or of the header fields above it.
  QStringList Lines(bool header = false) const {
    QStringList lines;
    QTextDocument* document = header ? view.HeaderView()->document() : view.document();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) lines << b.text();
    return lines;
  }

  QTextCharFormat FormatAt(const QString& text, bool header = false) const {
    QTextDocument* document = header ? view.HeaderView()->document() : view.document();
    QTextCursor found = document->find(text, 0, QTextDocument::FindCaseSensitively);
    QTextCursor at(document);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
  }

  TAppReady app;
  QTemporaryDir dir;
  TAreaList areas;
  TArea* echo = nullptr;
  TArea* report = nullptr;
  TSettings settings;
  TReadingView view;
};

TEST_F(ReadingView, ShowsHeaderAndBodyWithColoursStylesAndLinks) {
  const TMail mail = Message("\x01MSGID: 2:240/1 1\rHallo *Welt*\r > Zitat\r--- tear\r * Origin: o (2:240/1)\r");
  view.DisplayMessage(&mail, echo, meIBMPC);
  const QStringList header = Lines(true);
  ASSERT_EQ(header.size(), 4);
  EXPECT_TRUE(header[0].startsWith("Datum:\t"));
  EXPECT_EQ(header[1], QString::fromUtf8("Von:\tAnn Absender (2:240/1)"));
  EXPECT_EQ(header[2], QString::fromUtf8("An:\tBob Empfänger"));
  EXPECT_EQ(header[3], QString::fromUtf8("Betreff:\tGrüße"));
  QStringList lines = Lines();
  EXPECT_EQ(lines, (QStringList{"Hallo *Welt*", " > Zitat", "--- tear", " * Origin: o (2:240/1)"}));
  EXPECT_EQ(FormatAt("Ann", true).anchorHref(), "harbinet:sender");
  EXPECT_EQ(FormatAt("Zitat").foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt("Origin").foreground().color(), QColor(128, 128, 128));
  EXPECT_EQ(view.DisplayCharset(), meLatin1);

  view.SetOptions({.ShowKludges = true, .TextStyles = true, .Rot13 = false});
  view.DisplayMessage(&mail, echo, meIBMPC);
  lines = Lines();
  EXPECT_EQ(lines.mid(0, 2), (QStringList{"@MSGID: 2:240/1 1", "Hallo Welt"}));
  EXPECT_EQ(FormatAt("Welt").fontWeight(), QFont::Bold);
  EXPECT_NE(FormatAt("Hallo").fontWeight(), QFont::Bold);
}

// Mail from a caller without a password says so above its fields; other
// mail shows no such line.
TEST_F(ReadingView, MailWithoutAPasswordIsMarkedAboveTheHeader) {
  TMail mail = Message("Ihr Uplink\r");
  mail.Header.Status |= MailStatus::Unprotected;
  view.DisplayMessage(&mail, echo, meIBMPC);
  const QStringList header = Lines(true);
  ASSERT_EQ(header.size(), 5);
  EXPECT_TRUE(header[0].startsWith(QString::fromUtf8("Ohne Passwort: diese Nachricht kam von einem Anrufer")))
      << header[0].toStdString();
  EXPECT_TRUE(header[1].startsWith("Datum:\t"));
  EXPECT_EQ(FormatAt("Ohne Passwort", true).foreground().color(), QColor(Qt::red));

  mail.Header.Status &= static_cast<uint16_t>(~MailStatus::Unprotected);
  view.DisplayMessage(&mail, echo, meIBMPC);
  EXPECT_FALSE(Lines(true).join('\n').contains("Ohne Passwort"));
}

TEST_F(ReadingView, ReportAreasHideTheReceiverAndHaveNoLinks) {
  const TMail mail = Message("Bericht\r");
  view.DisplayMessage(&mail, report, meIBMPC);
  EXPECT_FALSE(Lines(true).join('\n').contains("An:"));
  EXPECT_TRUE(FormatAt("Ann", true).anchorHref().isEmpty());
}

TEST_F(ReadingView, ForcedCharsetRot13AndClearing) {
  const TMail mail = Message("\xC3\xA4 Uryyb\r");
  view.SetForcedCharset(meUTF8);
  view.SetOptions({.Rot13 = true});
  view.DisplayMessage(&mail, echo, meIBMPC);
  EXPECT_EQ(view.DisplayCharset(), meUTF8);
  EXPECT_EQ(Lines().last(), QString::fromUtf8("ä Hello"));
  view.DisplayMessage(nullptr, echo, meIBMPC);
  EXPECT_TRUE(view.document()->isEmpty());
  EXPECT_TRUE(view.HeaderView()->document()->isEmpty());
  EXPECT_FALSE(view.HeaderView()->isVisibleTo(&view));
}

TEST_F(ReadingView, TheHeaderStaysAboveTheScrollingBodyAndQuoteLevelsDiffer) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "Zeile\r";
  const TMail mail = Message(" > Eins\r >> Zwei\r >>> Drei\r" + body);
  view.resize(500, 300);
  view.show();
  view.DisplayMessage(&mail, echo, meIBMPC);
  ASSERT_TRUE(view.HeaderView()->isVisible());
  const QRect header = view.HeaderView()->geometry();
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  EXPECT_EQ(view.HeaderView()->geometry(), header);
  // The body starts below the header's lines, which show whole.
  EXPECT_GE(view.viewport()->geometry().top(), header.bottom());
  EXPECT_GE(header.height(), static_cast<int>(view.HeaderView()->document()->size().height()));

  const QColor one = FormatAt("Eins").foreground().color(), two = FormatAt("Zwei").foreground().color(),
               three = FormatAt("Drei").foreground().color();
  EXPECT_EQ(one, QColor(255, 0, 0));
  EXPECT_NE(two, one);
  EXPECT_NE(three, two);
  EXPECT_NE(three, one);
}

TEST_F(ReadingView, ClickingSenderOrReceiverLinksEmitsTheirSignals) {
  int sender = 0, receiver = 0;
  QObject::connect(&view, &TReadingView::SenderClicked, [&] { ++sender; });
  QObject::connect(&view, &TReadingView::ReceiverClicked, [&] { ++receiver; });
  emit view.anchorClicked(QUrl("harbinet:sender"));
  emit view.HeaderView()->anchorClicked(QUrl("harbinet:receiver"));
  emit view.anchorClicked(QUrl("https://example.org"));
  EXPECT_EQ(sender, 1);
  EXPECT_EQ(receiver, 1);
}

}  // namespace
