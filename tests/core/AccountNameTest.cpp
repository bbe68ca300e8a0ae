// The account's full name is the first comma-separated field of the
// password entry's comment, without blanks around it.
#include <gtest/gtest.h>

#include "core/AccountName.h"

TEST(AccountName, TakesTheFirstFieldOfTheCommentTrimmed) {
  const std::pair<const char*, const char*> cases[] = {
      {"Erika Muster,Room 1,555-1234,", "Erika Muster"},
      {"  Anke Beispiel  ", "Anke Beispiel"},
      {",,,", ""},
      {"", ""},
      {"   ,Room 2", ""},
  };
  for (const auto& [gecos, name] : cases) EXPECT_EQ(FullNameOfGecos(gecos), name) << gecos;
}
