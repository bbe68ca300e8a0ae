// The list definitions: what a chosen file gives as base name or archive
// pattern, and a renamed definition keeping its item name in step.
#include <gtest/gtest.h>

#include "nodelist/NLData.h"

namespace {
TEST(ListDefinitions, ChosenFilesGiveBaseNamesAndArchivePatterns) {
  struct TCase {
    const char* File;
    const char* Base;
    std::optional<std::string> Pattern;
  };
  const TCase cases[] = {
      {"NODEDIFF.A05", "NODEDIFF", "NODEDIFF.A??"},
      {"nodelist.z61", "nodelist", "nodelist.z??"},
      {"POINTS24.123", "POINTS24", "POINTS24.1??"},
      {"NODELIST", "NODELIST", std::nullopt},
      {"ODD.", "ODD", "ODD.??"},
      {"A.B.C", "A", "A.B??"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ListBaseName(c.File), c.Base) << c.File;
    EXPECT_EQ(ArchivePattern(c.File), c.Pattern) << c.File;
  }
}

TEST(ListDefinitions, ARenamedDefinitionNamesItsItem) {
  TNLData lists;
  lists.Append(DefaultNodelist());
  lists.Rename(0, u"Größnet");
  EXPECT_EQ(lists.Name(0), u"Größnet");
  EXPECT_EQ(lists.Item(0)->Name, "Gr\xF6\xDFnet");
}
}  // namespace
