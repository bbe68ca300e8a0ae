// Main window speed over a 100,000 message area, offscreen: selecting the
// area (open, snapshot, sort, threads, first message) and building the
// thread view. With --demo-profile DIR [LANGUAGE] it writes the demo
// profile that scripts/screenshots photographs instead, in "Deutsch" (the
// default) or "English".
#include <QAction>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/nodelist/NodelistFixtures.h"
#include "DemoAreas.h"
#include "areamgr/AreaListParse.h"
#include "app/SettingsModel.h"
#include "automation/AutoSendJob.h"
#include "core/AtomicFile.h"
#include "core/Language.h"
#include "core/TextHelpers.h"
#include "mailer/MailBox.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/DefaultTextGroup.h"
#include "msgbase/view/ThreadTree.h"
#include "nodelist/NodeListProcessor.h"
#include "outbound/OutPacket.h"
#include "outbound/Outbound.h"
#include "ui/main/MessageListWindow.h"

namespace {
using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

const TDemoTexts German{
    {u"Jürgen Müller", u"Anke Weiß", u"Björn Köhler", u"Heinz Schäfer", u"Grete Groß", u"Uwe Börner"},
    {u"Neue Nodeliste ist da", u"Probleme mit dem Tosser nach dem Update auf die neue Version von letzter Woche",
     u"Treffen in Köln", u"Frage zu BinkP über IPv6", u"Größe der Pakete", u"Übersicht der Echos"},
    {u"Hallo zusammen,", u"ich habe gestern die neue Nodeliste eingespielt und alles läuft.",
     u"> Wie sieht es bei euch mit der Übertragung aus?", u"Grüße aus Hamburg", u"Bis später und schönes Wochenende!",
     u"Die Pakete kommen jetzt über BinkP an, das geht deutlich schneller."},
    meCP850};
const TDemoTexts Russian{
    {u"Иван Петров", u"Ольга Смирнова", u"Сергей Волков", u"Анна Козлова"},
    {u"Сборка ядра", u"Вопрос про systemd", u"Новый релиз Debian", u"Проблема с сетью"},
    {u"Привет всем!", u"> Как у вас работает новая версия?", u"У меня всё отлично, спасибо.",
     u"С уважением, Иван", u"Попробуй обновить пакеты."},
    meCP866};
const TDemoTexts Czech{
    {u"Jiří Novák", u"Petra Dvořáková", u"Tomáš Černý", u"Lenka Procházková"},
    {u"Aktualizace balíčků", u"Překlad dokumentace", u"Síťová karta nefunguje", u"Nová verze"},
    {u"Ahoj všichni,", u"> Funguje vám už nová verze?", u"Díky za radu, už to běží.", u"Zdraví Jiří"},
    meLatin2};
const TDemoTexts English{
    {u"John Smith", u"Mary Jones", u"Peter O'Neil", u"Linda Brown", u"Robert Taylor"},
    {u"A very long subject line that goes on and on to show how the list copes with text that never ends",
     u"Weekly echomail statistics for the whole zone, sorted by traffic and by number of messages",
     u"Looking for an old BBS door game that ran on a 286 with 640 KB of memory and a Hercules card",
     u"Short one"},
    {u"Hello all,", u"> Does anybody still run a node on real hardware?", u"Sure, mine runs on a Pentium.",
     u"Regards, John", u"It has been up for twelve years now."},
    meUTF8};

TArea& AddFilled(TAreaList& areas, const char* name, uint8_t type, int count, const TDemoTexts& texts,
                 int unreadFrom, uint32_t seed) {
  TArea* area = areas.FindByName(name);
  if (!area) area = areas.AddAreaSilently(name, name, type, -1);
  area->Open();
  FillDemoArea(*area, count, texts, unreadFrom, seed);
  area->Close();
  return *area;
}

// What the demo profile says in the language of its pictures.
struct TDemoLanguage {
  const TDemoTexts* Local;        // netmail and the main echo
  const char* Favourites;         // the user's own folder
  const char* RussianSuffix;      // behind the name the user gave RU.LINUX
  const char* CzechSuffix;
  std::vector<TListedArea> Descriptions;  // the boss's area list
  std::u16string WasLinked;
  // The message that shows what the reading pane draws.
  std::u16string StyledFrom, StyledTo, StyledSubject, StyledText;
  std::string AttachedFile;
  // The people of the profile: the uplink's sysop, the user and the address book.
  std::u16string UplinkSysop, UplinkName, PointName, PointSystem;
  std::vector<std::u16string> Friends;  // a point of the net, a node, a friend by e-mail only
};

const TDemoLanguage GermanDemo{
    &German,
    "Lieblinge",
    " (russisch)",
    " (tschechisch)",
    {{"CZ.DEBIAN", u"Debian auf Tschechisch"},
     {"ENET.LONGSUBJECTS", u"Lange Betreffzeilen"},
     {"FIDO.CHAT", u"Deutschsprachige Diskussion"},
     {"RU.FIDO", u"Russisches FidoNet"},
     {"RU.LINUX", u"Linux auf Russisch"},
     {"SU.GENERAL", u"Allgemeines"}},
    u"War bereits bestellt",
    u"Anke Weiß",
    u"Heinz Schäfer",
    u"Re: Neue Version",
    u"Hallo Heinz,\r\r"
    u" HS> Hat jemand schon die *neue Version* ausprobiert?\r"
    u" HS>> Ich warte noch auf /Rückmeldungen/ aus dem Echo.\r\r"
    u"Ja, sie läuft bei mir _ohne Probleme_. Die Markierungen *fett*, /kursiv/ und\r"
    u"_unterstrichen_ werden mit \"Textstyles\" hervorgehoben; 2*3*4 und a/b/c bleiben.\r\r"
    u"Gruß, Anke\r",
    "Urlaubsbilder.zip",
    u"Bernd Boss",
    u"Boss 2:240/1",
    u"Paul Punkt",
    u"Pauls Point",
    {u"Anna Beispiel", u"Klaus Knoten", u"Maria Muster"}};

const TDemoLanguage EnglishDemo{
    &English,
    "Favourites",
    " (Russian)",
    " (Czech)",
    {{"CZ.DEBIAN", u"Debian in Czech"},
     {"ENET.LONGSUBJECTS", u"Long subject lines"},
     {"FIDO.CHAT", u"General chat in English"},
     {"RU.FIDO", u"Russian FidoNet talk"},
     {"RU.LINUX", u"Linux in Russian"},
     {"SU.GENERAL", u"General talk"}},
    u"Was already ordered",
    u"Anke White",
    u"Henry Shepherd",
    u"Re: New version",
    u"Hello Henry,\r\r"
    u" HS> Has anybody tried the *new version* yet?\r"
    u" HS>> I am still waiting for /feedback/ from the echo.\r\r"
    u"Yes, it runs here _without any trouble_. The marks *bold*, /italic/ and\r"
    u"_underlined_ are shown with \"Text styles\"; 2*3*4 and a/b/c stay as they are.\r\r"
    u"Regards, Anke\r",
    "holiday-pictures.zip",
    u"Bill Baker",
    u"Uplink 2:240/1",
    u"Paul Point",
    u"Paul's point",
    {u"Anna Smith", u"Ken Knight", u"Mary Sample"}};

std::string DemoFolderLayout(const TDemoLanguage& language) {
  return std::string(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<folderlayout>
  <folder name=")xml") + language.Favourites + R"xml(">
    <folder name="Linux">
      <area name="RU.LINUX)xml" + language.RussianSuffix + R"xml(" areaname="RU.LINUX"/>
      <area name="CZ.DEBIAN)xml" + language.CzechSuffix + R"xml(" areaname="CZ.DEBIAN"/>
    </folder>
  </folder>
</folderlayout>
)xml";
}

// One message that shows what the reading pane draws: kludges, quotes of
// two levels, text styles, tear, origin and SEEN-BY lines. It comes from
// another point of the net, so a reply goes to its sender in the echo.
void AddStyledMessage(TArea& area, const TDemoLanguage& language) {
  const std::u16string text =
      u"AREA:" + Utf8ToUtf16(area.Name()) + u"\r\x01MSGID: 2:240/2188.3 5f3a1c20\r\x01REPLY: 2:240/1 5f3a1b00\r\x01"
      u"CHRS: LATIN-1 2\r\x01TZUTC: 0100\r" + language.StyledText +
      u"\r--- Harbinet\r * Origin: Demo point (2:240/2188.3)\rSEEN-BY: 240/1 1234 2188\r\x01PATH: 240/2188\r";
  uint32_t written = static_cast<uint32_t>(std::time(nullptr)) - 1800;
  auto mail = std::make_unique<TMail>(DemoStoredBytes(EncodeCharset(language.StyledFrom, meLatin1),
                                                      EncodeCharset(language.StyledTo, meLatin1),
                                                      EncodeCharset(language.StyledSubject, meLatin1),
                                                      EncodeCharset(text, meLatin1), written),
                                      TMailHeader{});
  mail->ParseIds();
  mail->Header.Charset = meLatin1;
  mail->RefreshNames();
  mail->Header.OrigAddr = {2, 240, 2188, 3};
  mail->Header.DateWritten = written;
  mail->Header.DateArrived = written + 120;
  mail->Header.Status = MailStatus::HeaderSet | MailStatus::Unread;
  area.Open();
  area.AddMessage(std::move(mail));
  area.Flush(false);
  area.Close();
}

// Two auto-send jobs for the settings pictures: the echo's rules on the
// first of every month, and a yearly netmail, switched off.
void AddDemoJobs(TAutoSendJobs& jobs, const std::filesystem::path& dir, bool german, const std::u16string& uplinkSysop) {
  const std::filesystem::path rules = dir / (german ? "regeln.txt" : "rules.txt");
  WriteFileAtomically(rules, german ? "Bitte bleibt beim Thema.\n" : "Please stay on topic.\n");
  TAutoSendJob posting;
  posting.Name = german ? u"Regeln für FIDO.CHAT" : u"FIDO.CHAT rules";
  posting.Area = "FIDO.CHAT";
  posting.Receiver = german ? u"Alle" : u"All";
  posting.Subject = german ? u"Regeln" : u"Rules";
  posting.MailText = rules.string();
  posting.SendMode = SendMode::Monthly;
  posting.SendDate = 1;
  posting.Last = DateTimeToUnix({2024, 3, 1, 9, 0, 0});
  posting.Active = true;
  jobs.AddJob(posting);
  TAutoSendJob reminder;
  const std::u16string firstName = uplinkSysop.substr(0, uplinkSysop.find(u' '));
  reminder.Name = (german ? u"Glückwunsch an " : u"Birthday wishes to ") + firstName;
  reminder.Area = "NETMAIL";
  reminder.Receiver = uplinkSysop;
  reminder.RecAddr = "2:240/1";
  reminder.Subject = german ? u"Alles Gute!" : u"Happy birthday!";
  reminder.MailText = rules.string();
  reminder.SendMode = SendMode::Yearly;
  reminder.DateDay = 29;
  reminder.DateMonth = 2;
  jobs.AddJob(reminder);
}

// The demo profile in `languageName` ("Deutsch" or "English"): its texts,
// folders and descriptions speak that language.
int MakeDemoProfile(const std::filesystem::path& dir, const std::string& languageName) {
  if (languageName != "Deutsch" && languageName != "English") {
    std::fprintf(stderr, "no demo profile in %s (Deutsch, English)\n", languageName.c_str());
    return 2;
  }
  const TDemoLanguage& language = languageName == "English" ? EnglishDemo : GermanDemo;
  std::filesystem::create_directories(dir);
  const TProfile profile = TProfile::Locate(dir, dir);
  // The profile's first text group is made in the language of the pictures.
  SetCurrentLanguage(LoadLanguage(HARBINET_SOURCE_DATA_DIR, languageName));
  TSettingsModel model(profile);
  model.LoadSettings();
  TAreaList& areas = model.Areas();
  AddFilled(areas, "NETMAIL", AreaType::Netmail, 40, *language.Local, 30, 1);
  areas.AddSeparator();
  AddFilled(areas, "FIDO.CHAT", AreaType::Echomail, 400, *language.Local, 340, 2);
  AddFilled(areas, "RU.LINUX", AreaType::Echomail, 300, Russian, 250, 3);
  AddFilled(areas, "CZ.DEBIAN", AreaType::Echomail, 200, Czech, 190, 4);
  AddFilled(areas, "ENET.LONGSUBJECTS", AreaType::Echomail, 150, English, 120, 5);
  AddStyledMessage(*areas.FindByName("FIDO.CHAT"), language);
  // Two messages the user marked (Delete in the reading pane), near the top of the list.
  TArea& chat = *areas.FindByName("FIDO.CHAT");
  chat.Open();
  for (int index : {chat.Count() - 4, chat.Count() - 7}) {
    TMailHeader entry = chat.GetEntry(index);
    entry.Status |= MailStatus::Marked;
    chat.SetEntry(index, entry);
  }
  chat.Flush(false);
  chat.Close();
  // The echo areas come from one uplink; the user keeps two of them in
  // folders of their own, the rest is placed by the program.
  // The uplink is polled through the boss's mailbox, so the settings and the
  // add-link assistant show a working point.
  auto boss = std::make_unique<TMailBox>();
  boss->Name = language.UplinkName;
  boss->Sysop = language.UplinkSysop;
  boss->Address.SetAsString("2:240/1");
  boss->Flags = "INA:boss.example.org,IBN";
  model.Mailboxes().AddMailBox(std::move(boss));
  TNetLink& uplink = *model.Uplinks().Item(0);
  uplink.Name = language.UplinkName;
  model.Uplinks().SetName(0, language.UplinkName);
  uplink.UplinkAddress = {2, 240, 1, 0};
  uplink.SysopAddress = {2, 240, 1234, 5};
  uplink.Sysop = language.PointName;
  uplink.Session = "demo";
  uplink.Mailbox = 0;
  model.Settings().Names = {Utf16ToUtf8(language.PointName)};
  SetFirstOrigin(model.TextGroups(), language.PointName, language.PointSystem);
  for (const char* name : {"FIDO.CHAT", "RU.LINUX", "CZ.DEBIAN", "ENET.LONGSUBJECTS"}) {
    TArea& area = *areas.FindByName(name);
    TAreaSettings settings = area.Settings();
    settings.Uplink = 0;
    area.SetSettings(settings);
  }
  // The boss's area list as its AreaFix robot sends it; the user's echoes count as ordered.
  model.EchoAreas().Merge(0, language.Descriptions);
  model.EchoAreas().MarkExisting(areas, language.WasLinked);
  WriteFileAtomically(areas.Directory() / "Folderlayout.xml", DemoFolderLayout(language));
  // Waiting for the boss in the outbound: a packet and an attached file.
  TOutbound outbound(model.Settings().Outbound, 2);
  const std::filesystem::path packet =
      TOutPacket({2, 240, 1234, 5}, {2, 240, 1, 0}, "").WriteToDirectory(outbound.GetDirectory(2).Path());
  const std::filesystem::path attached = dir / language.AttachedFile;
  WriteFileAtomically(attached, std::string(48213, 'x'));
  outbound.AddToFlow({2, 240, 1, 0}, {{TDisposition::Keep, attached.string()}, {TDisposition::Delete, packet.string()}});
  // A nodelist of 4,000 entries, compiled, for the lookup window.
  WriteFileAtomically(std::filesystem::path(model.Settings().FTSLists) / "NODELIST.001", MakeList(1, RealShapedLines(4000)));
  TNodeListProcessor({{{"NODELIST", "", 2}}, {}}, model.Settings().FTSLists, model.Settings().HBLists, nullptr).Compile();
  // The address book: the boss, two points of the net and a friend by e-mail only.
  TGroup& book = model.Contacts().Book;
  book.AddFriend({language.UplinkSysop, u"sysop@uplink.example.org", {2, 240, 1, 0}, {}});
  book.AddFriend({language.Friends[0], u"", {2, 240, 1234, 7}, {}});
  book.AddFriend({language.Friends[1], u"node77@example.net", {2, 240, 77, 0}, {}});
  book.AddFriend({language.Friends[2], u"friend@example.com", {}, {}});
  AddDemoJobs(model.Jobs(), dir, languageName == "Deutsch", language.UplinkSysop);
  model.SaveSettings();
  std::printf("demo profile written to %s\n", dir.c_str());
  return 0;
}

int Bench() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "mainwindow_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("harbinet-mwbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    TSettingsModel model(TProfile::Locate(dir, dir));
    model.LoadSettings();
    const int count = 100000;
    auto start = Clock::now();
    TArea& big = AddFilled(model.Areas(), "BIG", AreaType::Echomail, count, English, count - 5000, 9);
    std::printf("generate %d messages: %.0f ms (setup, not measured)\n", count, Millis(start));

    start = Clock::now();
    big.Open();
    std::printf("TArea::Open alone (read and prepare the index): %.1f ms\n", Millis(start));
    big.Close();

    TCharsetRegistry charsets;
    TMessageListWindow window(model.Areas(), model.Uplinks(), model.TextGroups(), charsets, model.Registry(),
                              model.Settings());
    window.resize(1200, 800);
    window.show();
    app.processEvents();
    start = Clock::now();
    window.SelectArea(&big);
    app.processEvents();
    std::printf("SelectArea (open index, sort, threads, show last read): %.1f ms\n", Millis(start));

    start = Clock::now();
    window.RefreshMessageList();
    app.processEvents();
    std::printf("RefreshMessageList: %.1f ms\n", Millis(start));

    TThreadTree tree;
    start = Clock::now();
    tree.Build(window.View().Records(), u"an");
    std::printf("thread tree build: %.1f ms (%zu top-level nodes)\n", Millis(start), tree.TopLevel().size());

    start = Clock::now();
    window.Action(TMainCommand::MnShowTree)->trigger();
    app.processEvents();
    std::printf("switch to thread view: %.1f ms\n", Millis(start));

    start = Clock::now();
    window.Action(TMainCommand::AcShowNextUnread)->trigger();
    app.processEvents();
    std::printf("next unread message: %.1f ms\n", Millis(start));
    window.SelectArea(nullptr);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--demo-profile")
    return MakeDemoProfile(argv[2], argc == 4 ? argv[3] : "Deutsch");
  return Bench();
}
