#include "app/PointIdentity.h"

#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "msgbase/text/DefaultTextGroup.h"

std::string DerivedSystemName(const std::string& userName) { return userName + "'s point"; }

void SetPointIdentity(TSettingsModel& model, const std::string& userName, std::string system,
                      std::u16string origin) {
  TMailerCfg& mailer = model.Mailer();
  if (system.empty() && mailer.Name == TMailerCfg(mailer.Sysop).Name) system = DerivedSystemName(userName);
  if (!system.empty()) mailer.Name = system;
  const TTextGroup* first = model.TextGroups().GroupAt(0);
  const bool placeholderOrigin = !first || first->Origins.empty() || first->Origins.front() == DefaultOrigin;
  if (origin.empty() && placeholderOrigin) origin = Utf8ToUtf16(mailer.Name);
  if (!origin.empty()) SetFirstOrigin(model.TextGroups(), Utf8ToUtf16(userName), origin);
}
