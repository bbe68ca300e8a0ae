#pragma once
// The program under test. Tests compare its lines with the built-in
// (German) texts, so its runs speak the built-in language whatever the
// locale the tests run in.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Process.h"

inline const std::string Program = HARBINET_BINARY;
inline const std::string BuiltInTexts = "HARBINET_LANG=Deutsch";

// Runs the program on the profile `home` with `args`.
inline TProcessResult Harbinet(const std::filesystem::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {Program, "--home", home.string()});
  return RunProcess(args, {BuiltInTexts});
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A profile as a first start leaves it before anything is set: the
// configuration file, with nothing in it yet.
inline void CreateEmptyProfile(const std::filesystem::path& home) {
  std::filesystem::create_directories(home);
  std::ofstream(home / "harbinet.reg", std::ios::binary) << "REGEDIT4\r\n\r\n";
}
