#include "app/CommandLine.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/ConsoleText.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_HomeNeedsDir", u"--home braucht ein Verzeichnis"},
    {"MSG_LangNeedsName", u"--lang braucht einen Sprachnamen"},
    {"MSG_WaitNeedsSeconds", u"--wait braucht eine Zahl von Sekunden"},
    {"MSG_UnknownOption", u"unbekannte Option %s"},
    {"MSG_SeeHelp", u"%s; siehe harbinet --help"},
    {"MSG_UsageSynopsis", u"Aufruf: harbinet [--home VERZ] [--lang NAME] [--quiet] [--wait SEKUNDEN] [BEFEHL ...]"},
    {"MSG_UsageIntro",
     u"Harbinet ist ein FidoNet-Point-Programm. Ohne Befehl öffnet es das\n"
     u"Programmfenster; ein Befehl erledigt eine Aufgabe ohne Anzeige und endet\n"
     u"mit 0, wenn sie getan ist, sonst mit einer Meldung auf stderr und dem Status\n"
     u"1 fehlgeschlagen oder etwas blieb liegen (toss: eine Datei blieb im Inbound),\n"
     u"2 falscher Aufruf, 3 Profil, Nachrichtenbasis oder Inbound sind in Benutzung."},
    {"MSG_UsageOptions",
     u"Optionen:\n"
     u"  --home VERZ         VERZ als Profil verwenden (Konfiguration und Daten);\n"
     u"                      dasselbe wie HARBINET_HOME zu setzen\n"
     u"  --lang NAME         nur für diesen Aufruf die Sprache NAME sprechen (die\n"
     u"                      Datei lang_NAME.ini; en und de stehen für English und\n"
     u"                      Deutsch); dasselbe wie HARBINET_LANG zu setzen. Sonst\n"
     u"                      gilt die im Profil gewählte Sprache\n"
     u"  --quiet             keinen Bericht auf die Standardausgabe schreiben, wenn\n"
     u"                      der Befehl gelingt (für cron); Fehler und\n"
     u"                      liegengebliebene Dateien stehen weiter auf stderr, und\n"
     u"                      misslingt er, folgt der Bericht auf der\n"
     u"                      Standardausgabe. Die Antwort einer Abfrage (area list,\n"
     u"                      area read, search, config show, config export -,\n"
     u"                      nodelist lookup) erscheint trotzdem\n"
     u"  --wait SEKUNDEN     so lange auf einen anderen Befehl oder eine angenommene\n"
     u"                      Sitzung warten, die das Profil hält (sonst 60); auf das\n"
     u"                      Programmfenster wird nie gewartet\n"
     u"  --help              diesen Text zeigen; nach einem Befehl nur dessen Teil\n"
     u"  --version           die Version des Programms zeigen"},
    {"MSG_UsageCommands",
     u"Befehle:\n"
     u"  setup --address ADRESSE --name NAME --uplink ADRESSE --host HOST[:PORT]\n"
     u"        [--protocol binkp|emsi|telnet] [--network NAME] [--system NAME]\n"
     u"        [--origin TEXT] [--password-file DATEI] [--plain-password]\n"
     u"        [--from-binkd DATEI] [--from-crashmail DATEI]\n"
     u"                      den Point ohne Anzeige einrichten wie der Assistent:\n"
     u"                      eigene Adresse und Name, der Uplink mit Host und\n"
     u"                      Protokoll. Session-, Paket- und AreaFix-Passwort (je\n"
     u"                      eine Zeile) kommen aus DATEI, sonst von der\n"
     u"                      Standardeingabe oder werden ohne Echo erfragt. Das\n"
     u"                      Session-Passwort geht nur als CRAM-MD5-Antwort, mit\n"
     u"                      --plain-password auch im Klartext (unsicher).\n"
     u"                      --from-binkd und --from-crashmail nehmen eigene\n"
     u"                      Adresse, Name, Uplink mit Host und Port, die\n"
     u"                      Passwörter und die Areas aus der Konfiguration\n"
     u"                      dieser Programme; was nicht ging, wird genannt\n"
     u"  config show         Identität, Uplinks mit Mailboxen und Verzeichnisse\n"
     u"                      zeigen (ohne Passwörter)\n"
     u"  config export DATEI die Konfiguration als REGEDIT4-Datei schreiben\n"
     u"                      (- für die Standardausgabe)\n"
     u"  config import DATEI einen Registry-Export (REGEDIT4 oder Windows Registry\n"
     u"                      Editor 5.00) in die Konfiguration übernehmen (- von\n"
     u"                      der Standardeingabe)\n"
     u"  toss [--unprotected]\n"
     u"                      den Inbound (Bundles und Pakete) in die Nachrichtenbasis\n"
     u"                      importieren und den Bericht ausgeben; mit --unprotected\n"
     u"                      den Inbound der Anrufer ohne Passwort\n"
     u"  scan                die ungesendete Mail in Pakete für die Uplinks in den\n"
     u"                      Outbound exportieren und den Bericht ausgeben\n"
     u"  autosend            die fälligen Autoversandjobs senden (für cron); Status 1,\n"
     u"                      wenn einer nicht gespeichert werden konnte\n"
     u"  poll [ADRESSE]      erst exportieren (wie scan), dann die Mailbox mit der\n"
     u"                      ADRESSE (oder den Node laut Nodeliste) pollen, ohne\n"
     u"                      ADRESSE die erste Mailbox; das Sitzungsprotokoll\n"
     u"                      ausgeben und danach importieren, wenn \"Import nach\n"
     u"                      Poll\" eingestellt ist. Status 1 mit dem Grund, wenn\n"
     u"                      die Sitzung nicht normal endete\n"
     u"  answer [--emsi] [--listen [HOST:]PORT] [--tls [--plain [HOST:]PORT]] [--once]\n"
     u"                      auf BinkP-Anrufe warten (Port 24554), mit --emsi auf\n"
     u"                      EMSI-Anrufe über TCP (Port 60179), und jeden wie\n"
     u"                      einen Poll abwickeln, mehrere zugleich; mit --tls\n"
     u"                      BinkP über TLS (Port 24553) mit dem Zertifikat des\n"
     u"                      Profils, mit --plain daneben auch unverschlüsselt;\n"
     u"                      zwischen den Sitzungen ist das Profil für andere\n"
     u"                      Befehle frei; --once endet nach einer Sitzung\n"
     u"  area list           die Areas auflisten: Name, Typ, Nachrichten, ungelesene\n"
     u"  area read AREA [N] [--keep-unread]\n"
     u"                      Nachricht N (1, 2, ...) der AREA zeigen und als gelesen\n"
     u"                      markieren (mit --keep-unread nicht); ohne N die erste\n"
     u"                      ungelesene, sonst die letzte. Der Text wird nach UTF-8\n"
     u"                      umgewandelt; Kludge-Zeilen beginnen mit @\n"
     u"  area catchup AREA   alle Nachrichten der AREA als gelesen markieren\n"
     u"  maintain [--dry-run] [--optimise|--optimize] [AREA ...]\n"
     u"                      die Areas mit automatischem Aufräumen (oder die\n"
     u"                      genannten) nach Alter und Anzahl aufräumen, mit\n"
     u"                      --optimise danach die Bodydateien verdichten; je Area\n"
     u"                      die entfernten Nachrichten und freien Bytes ausgeben;\n"
     u"                      mit --dry-run nur sagen, wie viele gingen\n"
     u"  import-base --jam PFAD | --squish PFAD | --msg VERZ [--area AREA] [--dry-run]\n"
     u"                      eine JAM- oder Squish-Basis (PFAD ohne Endung, oder ein\n"
     u"                      Verzeichnis mit solchen) oder ein *.MSG-Verzeichnis\n"
     u"                      eines anderen Programms in die Area ihres Namens (oder\n"
     u"                      AREA) übernehmen: Kludges, SEEN-BY, PATH, Gelesen- und\n"
     u"                      Gesendet-Marken bleiben; schon vorhandene Nachrichten\n"
     u"                      (gleiche MSGID und Datum) werden übersprungen,\n"
     u"                      beschädigte genannt. --dry-run zählt nur\n"
     u"  export-base --jam VERZ [AREA ...]\n"
     u"                      die Areas (ohne AREA alle mit Nachrichten) als neue\n"
     u"                      JAM-Basen in VERZ schreiben, für andere Programme\n"
     u"  post --area AREA --to NAME [--to-addr ADRESSE] --subject TEXT [--from NAME]\n"
     u"       [--charset NAME] [--file DATEI] [--allow-empty] [--template]\n"
     u"                      eine neue Nachricht als ungesendete Mail in die AREA\n"
     u"                      schreiben, wie der Editor sie speichert. Der Text (UTF-8)\n"
     u"                      kommt aus DATEI, sonst von der Standardeingabe, und geht\n"
     u"                      so hinaus, wie er ist; --template setzt die Vorlagen der\n"
     u"                      Area für neue Mails darum. Netmail braucht --to-addr,\n"
     u"                      --from ist sonst der erste eigene Name, --charset (z.B.\n"
     u"                      UTF-8, CP866) sonst der der Area. Umlaute und ß werden\n"
     u"                      nur umschrieben (ä zu ae, ß zu ss), wo der Zeichensatz\n"
     u"                      sie nicht darstellen kann und die Area es verlangt\n"
     u"                      (Eigenschaften der Area im Fenster, Seite \"Neue Mails\",\n"
     u"                      oder NoUmlaute und NoSZ über \"config export\" und\n"
     u"                      \"config import\").\n"
     u"                      Ein leerer Text braucht --allow-empty. Gibt die Area\n"
     u"                      und die Nummer der Nachricht aus\n"
     u"  hatch --area AREA [--desc TEXT] [--replaces NAME] [--magic NAME]\n"
     u"        [--uplink ADRESSE] [--kill] DATEI\n"
     u"                      DATEI in die Filearea AREA des Uplinks (ohne --uplink\n"
     u"                      des ersten aktiven) schicken: TIC-Datei und Flow-Zeilen\n"
     u"                      in den Outbound; --desc je Beschreibungszeile, --kill\n"
     u"                      löscht DATEI nach dem Senden\n"
     u"  request ADRESSE NAME [NAME ...] [--password PASSWORT]\n"
     u"                      die Dateien NAME (auch FILES, NODELIST, ...) bei\n"
     u"                      ADRESSE anfordern: der Filerequest im Outbound wird um\n"
     u"                      sie ergänzt; \"poll ADRESSE\" sendet ihn\n"
     u"  areafix [--uplink ADRESSE] +AREA|-AREA|%%LIST|%%QUERY|%%UNLINKED|%%HELP|\n"
     u"          %%RESCAN|%%PAUSE|%%RESUME ...\n"
     u"                      eine AreaFix-Netmail an den Uplink (ohne --uplink den\n"
     u"                      ersten aktiven) speichern wie der Echoareamanager:\n"
     u"                      +AREA bestellen, -AREA abbestellen, %%LIST Arealiste\n"
     u"                      anfordern, die übrigen Befehle gehen unverändert an den\n"
     u"                      Robot; neue Areas werden angelegt. \"scan\" sendet sie\n"
     u"  nodelist compile [--force] [--lists VERZ] [--index VERZ] [NAME ...]\n"
     u"                      die Listen (oder die Listen NAME) mit wartenden\n"
     u"                      Nodediffs aktualisieren und den Index übersetzen;\n"
     u"                      --force nimmt auch eine Liste, die weniger als halb\n"
     u"                      so viele Einträge hat wie bisher\n"
     u"  nodelist lookup ADRESSE ... | -\n"
     u"                      je Adresse (-: je Zeile der Standardeingabe) eine\n"
     u"                      Zeile: Adresse, Name, Ort, Sysop, Telefon und Flags,\n"
     u"                      durch Tabulatoren getrennt, oder \"nicht gelistet\"\n"
     u"  nodelist patch LISTE DIFF NEUELISTE\n"
     u"                      ein Nodediff anwenden (beide Prüfsummen geprüft) und\n"
     u"                      die neue Liste schreiben\n"
     u"  search [--area AREA ...] [--from TEXT] [--to TEXT] [--subject TEXT]\n"
     u"         [--text TEXT] [--since DATUM] [--until DATUM] [--limit N]\n"
     u"                      Nachrichten suchen (ohne --area in allen Areas), deren\n"
     u"                      Absender, Empfänger, Betreff und Text jedes Wort der\n"
     u"                      Texte enthalten (ohne Groß/Klein), geschrieben in den\n"
     u"                      Tagen (JJJJ-MM-TT) dazwischen; je Treffer eine Zeile:\n"
     u"                      Area, Nummer, Datum, Absender, Empfänger und Betreff,\n"
     u"                      durch Tabulatoren getrennt. Status 1 ohne Treffer"},
    {"MSG_UsageProfile",
     u"Ohne --home oder HARBINET_HOME liegt die Konfiguration in\n"
     u"$XDG_CONFIG_HOME/harbinet und die Nachrichtenbasis in $XDG_DATA_HOME/harbinet.\n"
     u"Verzeichnisse der Konfiguration, die nicht absolut sind (und die\n"
     u"voreingestellten), liegen im Datenverzeichnis: dem --home-Verzeichnis, sonst\n"
     u"$XDG_DATA_HOME/harbinet."},
};
const TsmlMsgLangRes Messages("TCommandLine", Texts);
}  // namespace

TCommandLine TCommandLine::Parse(int argc, char** argv) {
  TCommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!line.Command.empty()) {
      line.Command.emplace_back(arg);
    } else if (arg == "-h" || arg == "--help") {
      line.Help = true;
    } else if (arg == "--version") {
      line.Version = true;
    } else if (arg == "--quiet") {
      line.Quiet = true;
    } else if (arg == "--wait") {
      int seconds = -1;
      const char* text = i + 1 < argc ? argv[++i] : "";
      const auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
      if (error != std::errc() || *end != '\0' || seconds < 0) {
        line.Error = "MSG_WaitNeedsSeconds";
        return line;
      }
      line.Wait = seconds;
    } else if (arg == "--home" || arg == "--lang") {
      if (i + 1 >= argc) {
        line.Error = arg == "--home" ? "MSG_HomeNeedsDir" : "MSG_LangNeedsName";
        return line;
      }
      if (arg == "--home")
        line.Home = argv[++i];
      else
        line.Language = argv[++i];
    } else if (arg.starts_with("--home=")) {
      line.Home = std::string(arg.substr(7));
    } else if (arg.starts_with("--lang=")) {
      line.Language = std::string(arg.substr(7));
    } else if (arg == "-platform" || arg == "-style" || arg == "-display") {
      line.QtArguments.emplace_back(arg);
      if (i + 1 < argc) line.QtArguments.emplace_back(argv[++i]);
    } else if (arg.starts_with("-")) {
      line.Error = "MSG_UnknownOption";
      line.ErrorArgument = arg;
      return line;
    } else {
      line.Command.emplace_back(arg);
    }
  }
  if (line.Home && line.Home->empty()) line.Error = "MSG_HomeNeedsDir";
  if (line.Language && line.Language->empty()) line.Error = "MSG_LangNeedsName";
  return line;
}

std::string TCommandLine::ErrorText() const {
  return ConsoleText(Messages, "MSG_SeeHelp", {ConsoleText(Messages, Error, {ErrorArgument})});
}

std::optional<std::string> CommandHelpText(const std::string& command) {
  // An entry of the command list starts on a line indented by two blanks
  // with the command's name; its further lines are indented deeper.
  const std::string list = ConsoleText(Messages, "MSG_UsageCommands");
  std::string entries;
  bool inEntry = false;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string_view line(list.data() + at, end - at);
    at = end + 1;
    if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ') {
      const std::string_view rest = line.substr(2);
      inEntry = rest.substr(0, rest.find(' ')) == command;
    } else if (!line.starts_with("  ")) {
      inEntry = false;
    }
    if (inEntry) entries.append(line).append("\n");
  }
  if (entries.empty()) return std::nullopt;
  return ConsoleText(Messages, "MSG_UsageSynopsis") + "\n\n" + entries;
}

std::string UsageText() {
  std::string text;
  for (const char* key : {"MSG_UsageSynopsis", "MSG_UsageIntro", "MSG_UsageOptions", "MSG_UsageCommands",
                          "MSG_UsageProfile"})
    text += (text.empty() ? "" : "\n\n") + ConsoleText(Messages, key);
  return text + "\n";
}
