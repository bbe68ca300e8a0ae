#pragma once
// The base of the tests that run binkd: skipped where binkd is not
// installed, failed instead under CI=true, where it must be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "BinkdPeer.h"

class TBinkdTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (::access(BinkdProgram, X_OK) == 0) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << BinkdProgram << " is missing: install the Debian package binkd (scripts/setup)";
    GTEST_SKIP() << BinkdProgram << " is not installed (Debian package binkd); run scripts/setup";
  }
};
