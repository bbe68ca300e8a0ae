#include "msgbase/model/Macros.h"

#include <gtest/gtest.h>

#include "msgbase/StoredMessage.h"

namespace {

TEST(MacrosTest, SinglePassLongestFirstNeverRescanned) {
  std::vector<TMacro> macros = {{u"%subject", u"[%su %subject]"}, {u"%su", u"short"}, {u"%x", u"%subject"}};
  EXPECT_EQ(ExpandMacroList(u"%subject|%su|%x|%%su|%sub", macros),
            u"[%su %subject]|short|%subject|%short|shortb");
  EXPECT_EQ(ExpandMacroList(u"", macros), u"");
  EXPECT_EQ(ExpandMacroList(u"no macros", macros), u"no macros");
}

TEST(MacrosTest, DateTexts) {
  TMsgDateTime t{2024, 3, 9, 7, 5, 3};
  EXPECT_EQ(ShortDateText(t), u"09.03.24");
  EXPECT_EQ(TimeText(t), u"7:05:03");
  EXPECT_EQ(TimeText({2024, 3, 9, 17, 0, 0}), u"17:00:00");
  EXPECT_FALSE(DayNameText(t).empty());
  EXPECT_NE(DayNameText(t), DayNameText({2024, 3, 10, 0, 0, 0}));
}

TEST(MacrosTest, MessageMacrosTakeTheHeaderValues) {
  TMailHeader h;
  h.OrigAddr = {2, 240, 1, 5};
  h.DestAddr = {1, 2, 3, 0};
  h.FromName.Assign("Ann Smith");
  h.ToName.Assign("Bob Jones");
  h.Subject.Assign("About %subject");
  h.AreaTag.Assign("FIDO.GER");
  TMail mail(StoredBytes("x"), h);
  mail.Header.DateWritten = DateTimeToUnix({2024, 3, 9, 7, 5, 3});
  mail.Header.DateArrived = DateTimeToUnix({2045, 12, 31, 23, 0, 1});
  EXPECT_EQ(mail.ExpandMacros(u"%origname <%origaddr> to %destname <%destaddr> in %area: %subject"),
            u"Ann Smith <2:240/1.5> to Bob Jones <1:2/3> in FIDO.GER: About %subject");
  EXPECT_EQ(mail.ExpandMacros(u"%on|%oa|%dn|%da|%su|%ar|%df|%of|%dt|%ti"),
            u"Ann Smith|2:240/1.5|Bob Jones|1:2/3|About %subject|FIDO.GER|Bob|Ann|09.03.24|7:05:03");
  EXPECT_EQ(mail.ExpandMacros(u"%destfirst %origfirst %senddate %sendtime %tossdate %tosstime"),
            u"Bob Ann 09.03.24 7:05:03 31.12.45 23:00:01");
}

}  // namespace
