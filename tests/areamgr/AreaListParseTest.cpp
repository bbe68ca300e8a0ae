#include <gtest/gtest.h>

#include "areamgr/AreaListParse.h"

namespace {

struct TNameCase {
  const char16_t* Line;
  int Column;
  const char* Name;  // null: nothing found
};

TEST(ParseAreaName, Table) {
  const TNameCase cases[] = {
      {u"  TEST.ONE  Desc", 3, "TEST.ONE"},
      {u"xTEST.ONE", 2, nullptr},         // follows a letter
      {u"9TEST", 2, nullptr},             // follows a digit
      {u"  A  Desc", 3, nullptr},         // one character
      {u"  TEST: Desc", 3, nullptr},      // ends at ":"
      {u"  TEST,next", 3, "TEST"},        // ends at ","
      {u"  TEST;next", 3, "TEST"},        // ends at ";"
      {u"  TEST", 3, "TEST"},             // ends with the line
      {u"  TEST\tx", 3, "TEST"},          // ends at a control character
      {u"  ru.fido", 3, "RU.FIDO"},       // upper-cased
      {u"  A\\B/C\u00a7D x", 3, "A\\B/C\xa7" "D"},
      {u"  -TEST", 3, nullptr},           // begins outside letters and digits
      {u"  TE", 3, "TE"},
      {u"  T", 3, nullptr},               // line shorter than column + 1
      {u"TEST.ONE", 0, nullptr},
  };
  for (const TNameCase& c : cases) {
    std::optional<std::string> name = ParseAreaName(c.Line, c.Column);
    if (c.Name == nullptr)
      EXPECT_FALSE(name) << *name;
    else
      EXPECT_EQ(name.value_or("<none>"), c.Name);
  }
}

TEST(ParseAreaLine, DescriptionLineRules) {
  const std::vector<std::u16string> lines = {u"TEST.ONE", u"  first", u"TEST.TWO", u"\x01KLUDGE", u"TEST.THREE",
                                             u"AREA:X",   u"TEST.FOUR", u"",        u"TEST.FIVE"};
  const TAreaListLayout below{1, 3, 1};
  EXPECT_EQ(ParseAreaLine(lines, 0, below), (TListedArea{"TEST.ONE", u"first"}));
  EXPECT_FALSE(ParseAreaLine(lines, 2, below));  // description line is a kludge
  EXPECT_FALSE(ParseAreaLine(lines, 4, below));  // an AREA: line
  EXPECT_FALSE(ParseAreaLine(lines, 6, below));  // an empty line
  EXPECT_FALSE(ParseAreaLine(lines, 8, below));  // the last line has no line below
  EXPECT_FALSE(ParseAreaLine(lines, 0, {1, 3, -1}));  // the first line has no line above
  // Column 0: no description, but the description line must still exist.
  EXPECT_EQ(ParseAreaLine(lines, 0, {1, 0, 1}), (TListedArea{"TEST.ONE", u""}));
  // A description column beyond the line's end gives an empty description.
  EXPECT_EQ(ParseAreaLine(lines, 0, {1, 60, 1}), (TListedArea{"TEST.ONE", u""}));
}

struct TListCase {
  const char* Robot;
  std::vector<std::u16string> Lines;
  TAreaListLayout Layout;
  std::vector<TListedArea> Expected;
};

TEST(ParseAreaList, RobotFormats) {
  const TListCase cases[] = {
      {"crashmail %LIST",
       {u"This is a list of all available areas at 2:5020/1042.0:", u"", u" Group: Echoes", u"",
        u" Tagname                       Description                         KB/week",
        u" ----------------------------  ---------------------------------   -------",
        u"*TEST.ONE                      The first test echo                       ?",
        u" TEST.TWO                      Second one                                ?", u"",
        u"Totally 2 areas, you are connected to 1 of them.", u"A '*' means that you are connected to the area."},
       {2, 32, 0},
       {{"TAGNAME", u"Description                         KB/week"},
        {"TEST.ONE", u"The first test echo                       ?"},
        {"TEST.TWO", u"Second one                                ?"}}},
      {"crashmail answer",
       {u"+TEST.ONE                      Attached", u"-TEST.TWO                      You are not attached to that area",
        u"%LIST                          Sending list of all areas"},
       {2, 32, 0},
       // The answer's lines read as areas too, its "%LIST" line included.
       {{"TEST.ONE", u"Attached"}, {"TEST.TWO", u"You are not attached to that area"},
        {"LIST", u"Sending list of all areas"}}},
      {"AreaFix defaults (name 3, description 41)",
       {u"Areas available to 2:5020/1042.7:", u"",
        u"  RU.FIDO                               Russian FidoNet talk",
        u"* SU.GENERAL                            General talk", u"  R50.SYSOP                             "},
       {3, 41, 0},
       {{"RU.FIDO", u"Russian FidoNet talk"}, {"SU.GENERAL", u"General talk"}, {"R50.SYSOP", u""}}},
      {"file areas, description below",
       {u"FILEBONE", u" Files of the bone", u"NODEDIFF", u" Nodelist differences", u"--- end"},
       {1, 2, 1},
       {{"FILEBONE", u"Files of the bone"}, {"NODEDIFF", u"Nodelist differences"}}},
      {"same area twice, first line wins",
       {u"  A.B  one", u"  A.B  two"},
       {3, 8, 0},
       {{"A.B", u"one"}}},
  };
  for (const TListCase& c : cases) EXPECT_EQ(ParseAreaList(c.Lines, c.Layout), c.Expected) << c.Robot;
}

TEST(ParseAreaList, TagsThatCannotNameAnAreaAreSkipped) {
  const std::u16string tooLong = u"  " + std::u16string(300, u'A') + u" long";
  const std::vector<std::u16string> lines = {tooLong, u"  !SEP! separator", u"  GOOD.AREA fine"};
  EXPECT_EQ(ParseAreaList(lines, {3, 0, 0}), (std::vector<TListedArea>{{"GOOD.AREA", u""}}));
}

}  // namespace
