#pragma once
// nlpatch (ifcico's nodelist patcher) run on a list and a difference file
// in a directory of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FileText.h"
#include "Process.h"

inline const char* const NlpatchProgram = "/usr/lib/ifmail/nlpatch";

// Whether nlpatch is there; missing under CI=true is a failure.
inline bool HaveNlpatch() {
  if (::access(NlpatchProgram, X_OK) == 0) return true;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true")
    ADD_FAILURE() << NlpatchProgram << " is missing: install the Debian package ifcico (scripts/setup)";
  return false;
}

// Runs nlpatch on NODELIST.001 and NODEDIFF.008 written into `dir`; its
// exit status. The new list is then `dir`/NODELIST.008.
inline int RunNlpatch(const std::filesystem::path& dir, const std::string& oldList, const std::string& diff) {
  WriteFileText(dir / "cfg", "logfile " + (dir / "log").string() + "\ndebugfile " + (dir / "debug").string() +
                                 "\naddress 2:5020/1042\noutbound " + (dir / "outb").string() + "\ninbound " +
                                 (dir / "in").string() + "\nnodelist " + (dir / "nodelist").string() + "\n");
  WriteFileText(dir / "NODELIST.001", oldList);
  WriteFileText(dir / "NODEDIFF.008", diff);
  std::filesystem::remove(dir / "NODELIST.008");
  return RunProcess({NlpatchProgram, "-I", (dir / "cfg").string(), (dir / "NODELIST.001").string(),
                     (dir / "NODEDIFF.008").string()})
      .Status;
}
