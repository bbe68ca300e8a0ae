// "harbinet import-base" and "export-base" in real processes on a profile
// made by "harbinet setup": a JAM base with a damaged message comes in
// whole but for that message, a second run stores nothing, a dry run
// stores nothing, and an exported area imports back; wrong command lines
// are refused.
#include <gtest/gtest.h>

#include <sstream>

#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "msgimport/JamFixture.h"

namespace fs = std::filesystem;

namespace {
using namespace jamtest;

class ImportBaseCommand : public ::testing::Test {
protected:
  void SetUp() override {
    const TProcessResult setup = Run({"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink",
                                      "2:5020/1042", "--host", "127.0.0.1:24554"});
    ASSERT_EQ(setup.Status, 0) << setup.Out << setup.Err;
    TJamFixture base;
    for (uint32_t n = 1; n <= 3; ++n) {
      const std::string id = "2:5020/1042.3 0000000" + std::to_string(n);
      base.Add({n, 0x01000000, 1797284455 + n,
                {{2, "Ann Poster"}, {3, "All"}, {6, "subject " + std::to_string(n)}, {0, "2:5020/1042.3"}, {4, id}},
                "Body " + std::to_string(n) + "\r * Origin: Here (2:5020/1042.3)\r"});
    }
    SetLE32(base.Headers, base.Field(1, 60), 999999);  // message 2's text lies past the end
    base.Write(bases_.Path() / "fido.test");
  }
  TProcessResult Run(const std::vector<std::string>& args) { return Harbinet(home_.Path(), args); }
  // The words of the area's line in "area list": name, type, messages, unread.
  std::vector<std::string> AreaLine(const std::string& area) {
    std::istringstream list(Run({"area", "list"}).Out);
    std::vector<std::string> words;
    for (std::string line; std::getline(list, line);) {
      if (!line.starts_with(area + " ")) continue;
      std::istringstream in(line);
      for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
  }

  TTempDir home_, bases_;
};

TEST_F(ImportBaseCommand, ImportsOnceNamesTheDamagedMessageAndExportsBack) {
  const std::string base = (bases_.Path() / "fido.test").string();
  TProcessResult dry = Run({"import-base", "--jam", base + ".jhr", "--dry-run"});
  EXPECT_EQ(dry.Status, 1);
  EXPECT_TRUE(Has(dry.Out, "FIDO.TEST: 2 gelesen, 2 würden gespeichert, 0 schon vorhanden")) << dry.Out;
  EXPECT_TRUE(AreaLine("FIDO.TEST").empty());

  TProcessResult first = Run({"import-base", "--jam", base});
  EXPECT_EQ(first.Status, 1);
  EXPECT_TRUE(Has(first.Out, "FIDO.TEST: 2 gelesen, 2 gespeichert, 0 schon vorhanden")) << first.Out;
  EXPECT_TRUE(Has(first.Err, base + ": Nachricht 2 übersprungen: ihr Text liegt hinter dem Ende")) << first.Err;
  EXPECT_EQ(AreaLine("FIDO.TEST"), (std::vector<std::string>{"FIDO.TEST", "echomail", "2", "2"}));
  TProcessResult read = Run({"area", "read", "FIDO.TEST", "2"});
  EXPECT_TRUE(Has(read.Out, "subject 3")) << read.Out;
  EXPECT_TRUE(Has(read.Out, "@MSGID: 2:5020/1042.3 00000003")) << read.Out;

  TProcessResult again = Run({"import-base", "--jam", bases_.Path().string()});
  EXPECT_TRUE(Has(again.Out, "FIDO.TEST: 2 gelesen, 0 gespeichert, 2 schon vorhanden")) << again.Out;

  const fs::path out = bases_.Path() / "out";
  TProcessResult exported = Run({"export-base", "--jam", out.string(), "FIDO.TEST"});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  EXPECT_TRUE(Has(exported.Out, "FIDO.TEST: 2 Nachrichten nach " + (out / "fido.test").string())) << exported.Out;
  TProcessResult twice = Run({"export-base", "--jam", out.string(), "FIDO.TEST"});
  EXPECT_EQ(twice.Status, 1);
  EXPECT_TRUE(Has(twice.Err, "FIDO.TEST: nicht exportiert")) << twice.Err;
  TProcessResult back = Run({"import-base", "--jam", (out / "fido.test").string(), "--area", "COPY"});
  EXPECT_EQ(back.Status, 0) << back.Err;
  EXPECT_TRUE(Has(back.Out, "COPY: 2 gelesen, 2 gespeichert, 0 schon vorhanden")) << back.Out;
}

TEST_F(ImportBaseCommand, RefusesWrongCommandLines) {
  const std::string base = (bases_.Path() / "fido.test").string();
  const std::vector<std::vector<std::string>> wrong = {
      {"import-base"},
      {"import-base", "--jam"},
      {"import-base", "--jam", base, "--msg", base},
      {"import-base", "--jam", base, "--jam", base},
      {"import-base", "--msg", base, "--since", "x"},
      {"export-base"},
      {"export-base", "--jam", base, "--all"},
  };
  for (const auto& args : wrong) {
    TProcessResult r = Run(args);
    EXPECT_EQ(r.Status, 2) << args.back();
    EXPECT_TRUE(Has(r.Err, "Aufruf: harbinet " + args[0])) << r.Err;
  }
  TProcessResult unknown = Run({"export-base", "--jam", base, "NOWHERE"});
  EXPECT_EQ(unknown.Status, 1);
  EXPECT_TRUE(Has(unknown.Err, "Es gibt keine Area \"NOWHERE\"")) << unknown.Err;
}

}  // namespace
