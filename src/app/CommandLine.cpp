#include "app/CommandLine.h"

#include <string_view>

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
    } else if (arg == "--home") {
      if (i + 1 >= argc) {
        line.Error = "--home needs a directory";
        return line;
      }
      line.Home = argv[++i];
    } else if (arg.starts_with("--home=")) {
      line.Home = std::string(arg.substr(7));
    } else if (arg == "-platform" || arg == "-style" || arg == "-display") {
      line.QtArguments.emplace_back(arg);
      if (i + 1 < argc) line.QtArguments.emplace_back(argv[++i]);
    } else if (arg.starts_with("-")) {
      line.Error = "unknown option " + std::string(arg);
      return line;
    } else {
      line.Command.emplace_back(arg);
    }
  }
  if (line.Home && line.Home->empty()) line.Error = "--home needs a directory";
  return line;
}

std::string UsageText() {
  return "Usage: harbinet [--home DIR] [COMMAND ...]\n"
         "\n"
         "Harbinet is a FidoNet point program. Without a command it opens the\n"
         "desktop window; a command does one job without a display and exits\n"
         "with 0 when done, or with a message on stderr and a non-zero status:\n"
         "1 failed or left something undone (toss: a file left in the inbound),\n"
         "2 usage error, 3 the profile, message base or inbound is in use.\n"
         "\n"
         "Options:\n"
         "  --home DIR          use DIR as the profile (configuration and data);\n"
         "                      the same as setting HARBINET_HOME\n"
         "  --help              show this text\n"
         "  --version           show the program's version\n"
         "\n"
         "Commands:\n"
         "  config export FILE  write the configuration as a REGEDIT4 file\n"
         "                      (- for standard output)\n"
         "  config import FILE  merge a registry export (REGEDIT4 or\n"
         "                      Windows Registry Editor 5.00) into the configuration\n"
         "  toss                import the inbound (bundles and packets) into the\n"
         "                      message base and print the report\n"
         "  area list           list the areas: name, type, messages, unread messages\n"
         "  area read AREA [N]  show message N (1, 2, ...) of AREA; without N the first\n"
         "                      unread message, else the last. The text is decoded to\n"
         "                      UTF-8; kludge lines begin with @\n"
         "\n"
         "Without --home or HARBINET_HOME the configuration lives in\n"
         "$XDG_CONFIG_HOME/harbinet and the message base in $XDG_DATA_HOME/harbinet.\n"
         "Directories in the configuration that are not absolute (and the default\n"
         "ones) lie in the data directory: the --home directory, else\n"
         "$XDG_DATA_HOME/harbinet.\n";
}
