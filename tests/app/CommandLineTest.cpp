#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {
TCommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "harbinet");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return TCommandLine::Parse(static_cast<int>(argv.size()), argv.data());
}
}  // namespace

TEST(CommandLine, OptionsAndCommands) {
  auto line = Parse({"--home", "/tmp/p", "config", "export", "--help"});
  EXPECT_TRUE(line.Error.empty());
  EXPECT_EQ(line.Home->string(), "/tmp/p");
  EXPECT_FALSE(line.Help) << "options after the command belong to the command";
  EXPECT_EQ(line.Command, (std::vector<std::string>{"config", "export", "--help"}));

  line = Parse({"--home=/x", "--version"});
  EXPECT_EQ(line.Home->string(), "/x");
  EXPECT_TRUE(line.Version);
  EXPECT_TRUE(line.Command.empty());

  line = Parse({"--lang", "English", "area", "list"});
  EXPECT_EQ(line.Language, "English");
  EXPECT_EQ(line.Command, (std::vector<std::string>{"area", "list"}));
  EXPECT_EQ(Parse({"--lang=Deutsch"}).Language, "Deutsch");

  line = Parse({"--wait", "5", "--quiet", "toss"});
  EXPECT_EQ(line.Wait, 5);
  EXPECT_TRUE(line.Quiet);
  EXPECT_EQ(line.Command, (std::vector<std::string>{"toss"}));
  EXPECT_FALSE(Parse({"toss"}).Wait);

  line = Parse({"-platform", "offscreen"});
  EXPECT_EQ(line.QtArguments, (std::vector<std::string>{"-platform", "offscreen"}));
}

TEST(CommandLine, ErrorsAreReported) {
  for (auto args : std::vector<std::vector<std::string>>{{"--home"}, {"--home="}, {"--bogus"}, {"--lang"}, {"--lang="}, {"--wait"}, {"--wait", "-1"}, {"--wait", "5s"}})
    EXPECT_FALSE(Parse(args).Error.empty()) << args[0];
}
