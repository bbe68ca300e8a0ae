// The record of the senders the Secretary answered today: each answer of a
// day adds one line to the same file (no rewrite of the whole record per
// answer), the record holds across runs, a new day starts it afresh, and a
// line cut short by a crash is never appended to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FileText.h"
#include "TempDir.h"
#include "automation/AutoAnswer.h"

namespace {
ino_t InodeOf(const std::filesystem::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_ino;
}

const TFidoAddr Sender{2, 5020, 1, 0};
}  // namespace

TEST(AnswerLog, AnswersOfADayAppendToOneRecordThatHoldsAcrossRuns) {
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / AnswerLogName;
  {
    TAnswerLog log(file);
    EXPECT_TRUE(log.Claim(Sender, u"Ann Sender", 100));
    const ino_t first = InodeOf(file);
    EXPECT_TRUE(log.Claim(Sender, u"Bob", 100));
    EXPECT_TRUE(log.Claim({2, 5020, 2, 0}, u"Ann Sender", 100));
    EXPECT_FALSE(log.Claim(Sender, u" ann sender ", 100));
    EXPECT_EQ(InodeOf(file), first) << "the record was replaced, not appended to";
  }
  EXPECT_EQ(ReadFileText(file), "100\n2:5020/1 ANN SENDER\n2:5020/1 BOB\n2:5020/2 ANN SENDER\n");

  TAnswerLog next(file);
  EXPECT_FALSE(next.Claim(Sender, u"Bob", 100));
  EXPECT_TRUE(next.Claim(Sender, u"Carl", 100));
  EXPECT_EQ(ReadFileText(file), "100\n2:5020/1 ANN SENDER\n2:5020/1 BOB\n2:5020/2 ANN SENDER\n2:5020/1 CARL\n");
  EXPECT_TRUE(next.Claim(Sender, u"Bob", 101));
  EXPECT_EQ(ReadFileText(file), "101\n2:5020/1 BOB\n");
}

TEST(AnswerLog, ARecordCutShortIsWrittenWholeAgain) {
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / AnswerLogName;
  WriteFileText(file, "100\n2:5020/1 ANN SENDER\n2:5020/1 BO");
  TAnswerLog log(file);
  EXPECT_FALSE(log.Claim(Sender, u"Ann Sender", 100));
  EXPECT_TRUE(log.Claim(Sender, u"Carl", 100));
  EXPECT_EQ(ReadFileText(file), "100\n2:5020/1 ANN SENDER\n2:5020/1 BO\n2:5020/1 CARL\n");
}
