#pragma once
// Whether an interop test's peer program is installed. Under CI=true a
// missing peer is a failure (recorded here); elsewhere the caller skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline bool HavePeer(const std::string& program, const std::string& packages) {
  if (::access(program.c_str(), X_OK) == 0) return true;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true")
    ADD_FAILURE() << program << " is missing: install the Debian package " << packages << " (scripts/setup)";
  return false;
}
