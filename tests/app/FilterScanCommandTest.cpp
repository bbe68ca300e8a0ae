// "harbinet scan" in a real process with export filters in the profile: a
// filter that takes the Unsent flag keeps a message back, and a copy filter
// files what leaves into an area of its own, which the next start finds.
#include <gtest/gtest.h>

#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"
#include "automation/FilterList.h"
#include "msgbase/model/MailHeader.h"
#include "outbound/FlowFile.h"
#include "tosser/PktReader.h"

namespace fs = std::filesystem;

namespace {

void PostNetmail(const fs::path& home, const std::string& subject) {
  TProcessResult post = Harbinet(home, {"post", "--allow-empty", "--area", "NETMAIL", "--to", "Uplink Sysop",
                                        "--to-addr", "2:240/5853", "--subject", subject});
  ASSERT_EQ(post.Status, 0) << post.Out << post.Err;
}

std::vector<std::string> Subjects(TArea& area) {
  std::vector<std::string> subjects;
  if (!area.Open()) return subjects;
  for (int i = 0; i < area.Count(); ++i) subjects.push_back(area.GetEntry(i).Subject.Str());
  area.Close();
  return subjects;
}

}  // namespace

TEST(FilterScanCommand, HoldsBackAndCopiesThroughTheProgram) {
  TTempDir home;
  CreatePointProfile(home.Path());
  TFilterList filters;
  TFilter hold;
  hold.Name = u"Entwurf";
  hold.ApplySubj = true;
  hold.Subj = u"entwurf";
  hold.OrigReset = MailStatus::Unsent;
  TFilter copy;
  copy.Name = u"Ausgang";
  copy.ApplyArea = copy.DoCopy = true;
  copy.Area = u"NETMAIL";
  copy.CopyArea = u"AUSGANG";
  copy.CopyReset = MailStatus::Unsent;
  for (const TFilter& f : {hold, copy}) filters.AddFilter(f);
  {
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    filters.Save(store, TFilterList::ExportKey);
    store.Save(home.Path() / "harbinet.reg");
  }
  PostNetmail(home.Path(), "Entwurf: Plan");
  PostNetmail(home.Path(), "Netz");

  TProcessResult scan = Harbinet(home.Path(), {"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  EXPECT_TRUE(Has(scan.Out, "Filter \"Entwurf\": 1 Treffer")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "Neue Area AUSGANG angelegt")) << scan.Out;
  std::vector<std::string> packed;
  for (const std::string& line : ReadFlowLines(home.Path() / "Outbound" / "00f016dd.flo")) {
    TMailPacket packet(fs::path(line.substr(1)));
    while (packet.NextMessage()) packed.push_back(packet.GetMessageHeader().Subject.Str());
  }
  EXPECT_EQ(packed, std::vector<std::string>{"Netz"});

  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  ASSERT_EQ(model.ExportFilters().Count(), 2);
  TArea* outbox = model.Areas().FindByName("AUSGANG");
  ASSERT_NE(outbox, nullptr) << "the copy filter's area is listed";
  EXPECT_EQ(Subjects(*outbox), (std::vector<std::string>{"Entwurf: Plan", "Netz"}));
}
