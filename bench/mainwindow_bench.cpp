// Main window speed over a 100,000 message area, offscreen: selecting the
// area (open, snapshot, sort, threads, first message) and building the
// thread view. With --demo-profile DIR it writes the demo profile that
// scripts/screenshots photographs instead.
#include <QAction>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/nodelist/NodelistFixtures.h"
#include "DemoAreas.h"
#include "app/SettingsModel.h"
#include "core/AtomicFile.h"
#include "mailer/MailBox.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/CharsetRegistry.h"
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

const char* const DemoFolderLayout = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<folderlayout>
  <folder name="Lieblinge">
    <folder name="Linux">
      <area name="RU.LINUX (russisch)" areaname="RU.LINUX"/>
      <area name="CZ.DEBIAN (tschechisch)" areaname="CZ.DEBIAN"/>
    </folder>
  </folder>
</folderlayout>
)xml";

// One message that shows what the reading pane draws: kludges, quotes of
// two levels, text styles, tear, origin and SEEN-BY lines.
void AddStyledMessage(TArea& area) {
  const std::u16string text =
      u"\x01MSGID: 2:240/1234.5 5f3a1c20\r\x01REPLY: 2:240/1 5f3a1b00\r\x01" u"CHRS: LATIN-1 2\r"
      u"\x01TZUTC: 0100\rHallo Heinz,\r\r"
      u" HS> Hat jemand schon die *neue Version* ausprobiert?\r"
      u" HS>> Ich warte noch auf /Rückmeldungen/ aus dem Echo.\r\r"
      u"Ja, sie läuft bei mir _ohne Probleme_. Die Markierungen *fett*, /kursiv/ und\r"
      u"_unterstrichen_ werden mit \"Textstyles\" hervorgehoben; 2*3*4 und a/b/c bleiben.\r\r"
      u"Gruß, Anke\r\r--- Harbinet\r * Origin: Demo point (2:240/1234.5)\rSEEN-BY: 240/1 1234\r"
      u"\x01PATH: 240/1234\r";
  uint32_t written = static_cast<uint32_t>(std::time(nullptr)) - 1800;
  auto mail = std::make_unique<TMail>(DemoStoredBytes(EncodeCharset(u"Anke Weiß", meLatin1),
                                                      EncodeCharset(u"Heinz Schäfer", meLatin1), "Re: Neue Version",
                                                      EncodeCharset(text, meLatin1), written),
                                      TMailHeader{});
  mail->ParseIds();
  mail->Header.Charset = meLatin1;
  mail->RefreshNames();
  mail->Header.OrigAddr = {2, 240, 1234, 5};
  mail->Header.DateWritten = written;
  mail->Header.DateArrived = written + 120;
  mail->Header.Status = MailStatus::HeaderSet | MailStatus::Unread;
  area.Open();
  area.AddMessage(std::move(mail));
  area.Flush(false);
  area.Close();
}

int MakeDemoProfile(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  TSettingsModel model(TProfile::Locate(dir, dir));
  model.LoadSettings();
  TAreaList& areas = model.Areas();
  AddFilled(areas, "NETMAIL", AreaType::Netmail, 40, German, 30, 1);
  areas.AddSeparator();
  AddFilled(areas, "FIDO.GER", AreaType::Echomail, 400, German, 340, 2);
  AddFilled(areas, "RU.LINUX", AreaType::Echomail, 300, Russian, 250, 3);
  AddFilled(areas, "CZ.DEBIAN", AreaType::Echomail, 200, Czech, 190, 4);
  AddFilled(areas, "ENET.LONGSUBJECTS", AreaType::Echomail, 150, English, 120, 5);
  AddStyledMessage(*areas.FindByName("FIDO.GER"));
  // Two messages the user marked (Delete in the reading pane), near the top of the list.
  TArea& fido = *areas.FindByName("FIDO.GER");
  fido.Open();
  for (int index : {fido.Count() - 4, fido.Count() - 7}) {
    TMailHeader entry = fido.GetEntry(index);
    entry.Status |= MailStatus::Marked;
    fido.SetEntry(index, entry);
  }
  fido.Flush(false);
  fido.Close();
  // The echo areas come from one uplink; the user keeps two of them in
  // folders of their own, the rest is placed by the program.
  // The uplink is polled through the boss's mailbox, so the settings and the
  // add-link assistant show a working point.
  auto boss = std::make_unique<TMailBox>();
  boss->Name = u"Boss 2:240/1";
  boss->Sysop = u"Bernd Boss";
  boss->Address.SetAsString("2:240/1");
  boss->Flags = "INA:boss.example.org,IBN";
  model.Mailboxes().AddMailBox(std::move(boss));
  TNetLink& uplink = *model.Uplinks().Item(0);
  uplink.Name = u"Boss 2:240/1";
  model.Uplinks().SetName(0, u"Boss 2:240/1");
  uplink.UplinkAddress = {2, 240, 1, 0};
  uplink.SysopAddress = {2, 240, 1234, 5};
  uplink.Sysop = u"Paul Punkt";
  uplink.Session = "demo";
  uplink.Mailbox = 0;
  for (const char* name : {"FIDO.GER", "RU.LINUX", "CZ.DEBIAN", "ENET.LONGSUBJECTS"}) {
    TArea& area = *areas.FindByName(name);
    TAreaSettings settings = area.Settings();
    settings.Uplink = 0;
    area.SetSettings(settings);
  }
  // The boss's area list as its AreaFix robot sends it; the user's echoes count as ordered.
  model.EchoAreas().Merge(0, {{"CZ.DEBIAN", u"Debian auf Tschechisch"},
                              {"ENET.LONGSUBJECTS", u"Lange Betreffzeilen"},
                              {"FIDO.GER", u"Deutschsprachige Diskussion"},
                              {"RU.FIDO", u"Russian FidoNet talk"},
                              {"RU.LINUX", u"Linux auf Russisch"},
                              {"SU.GENERAL", u"General talk"}});
  model.EchoAreas().MarkExisting(areas, u"War bereits bestellt");
  WriteFileAtomically(areas.Directory() / "Folderlayout.xml", DemoFolderLayout);
  // Waiting for the boss in the outbound: a packet and an attached file.
  TOutbound outbound(model.Settings().Outbound, 2);
  const std::filesystem::path packet =
      TOutPacket({2, 240, 1234, 5}, {2, 240, 1, 0}, "").WriteToDirectory(outbound.GetDirectory(2).Path());
  const std::filesystem::path attached = dir / "Urlaubsbilder.zip";
  WriteFileAtomically(attached, std::string(48213, 'x'));
  outbound.AddToFlow({2, 240, 1, 0}, {{TDisposition::Keep, attached.string()}, {TDisposition::Delete, packet.string()}});
  // A nodelist of 4,000 entries, compiled, for the lookup window.
  WriteFileAtomically(std::filesystem::path(model.Settings().FTSLists) / "NODELIST.001", MakeList(1, RealShapedLines(4000)));
  TNodeListProcessor({{{"NODELIST", "", 2}}, {}}, model.Settings().FTSLists, model.Settings().HBLists, nullptr).Compile();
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
  if (argc == 3 && std::string(argv[1]) == "--demo-profile") return MakeDemoProfile(argv[2]);
  return Bench();
}
