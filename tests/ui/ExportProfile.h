#pragma once
// Mail the user wrote and that waits to be sent, in an import test profile
// (NETMAIL and the echo area ECHO on uplink 0), and the export of it
// through that uplink into the profile's outbound.
#include "core/TextHelpers.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "tosser/ExportRun.h"
#include "tosser/TossFixture.h"

namespace exporttest {

inline const TFidoAddr Uplink{2, 5020, 1042, 0};
inline const TFidoAddr Own{2, 5020, 1042, 7};

class TExportProfile : public tosstest::TTossProfile {
public:
  TExportProfile() {
    AddEcho("ECHO");
    Outbound = Dir.Path() / "outbound";
    ExportConfig.Outbound = Outbound;
    ExportConfig.Zone = 2;
    ExportConfig.BusyWait = std::chrono::milliseconds(0);
    ExportConfig.Uplinks = {{u"Loop Hub", Uplink, Own, "secret", true}};
    ExportConfig.ReportAddress = Own;
  }

  // Stores a new unsent message in `area` ("ECHO" or "NETMAIL").
  void WriteUnsent(const std::string& area, const std::string& subject) {
    TArea& target = *Areas.FindByName(area);
    const bool echo = area == "ECHO";
    THBMail b;
    b.TargetArea = TTargetArea{area, echo};
    b.OrigAddr = Own;
    b.DestAddr = Uplink;
    b.FromName = u"Test Point";
    b.ToName = echo ? u"All" : u"Hub Sysop";
    b.Subject = Utf8ToUtf16(subject);
    b.Lines = {u"Text of " + Utf8ToUtf16(subject)};
    b.Status = MailStatus::Unsent | MailStatus::Own;
    b.WithOrigin = b.WithTear = b.WithSeenBy = echo;
    TAreaLockGuard lock(target, true);
    target.AddMessage(b.Build());
    ASSERT_TRUE(target.Flush(false));
  }

  TExportContext ExportContext() {
    TExportContext context;
    context.Areas = &Areas;
    context.Dupes = Dupes.get();
    return context;
  }

  std::filesystem::path Outbound;
  TExportConfig ExportConfig;
};

}  // namespace exporttest
