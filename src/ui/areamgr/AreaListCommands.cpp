#include "ui/areamgr/AreaListCommands.h"

#include <QCheckBox>

#include "areamgr/AreaListUse.h"
#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "core/MsgLangRes.h"
#include "core/UserNotifier.h"
#include "msgbase/model/Mail.h"
#include "msgbase/text/Charset.h"
#include "ui/areamgr/AreaDescRequest.h"
#include "ui/areamgr/AreaListRequest.h"
#include "ui/areamgr/Calibrator.h"
#include "ui/areamgr/ListTypeRequest.h"
#include "ui/common/MainTexts.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_AreasAdded", u"Es wurden %d neue Areas eingetragen!"},
    {"Msg_NoArealistUplink",
     u"Keine Verbindung hat die Absenderadresse %s als Uplink und die Empfängeradresse %s als eigene Adresse."},
    {"Msg_AddTitle",
     u"Soll künftig jede Mail von \"%s\" mit dem Betreff \"%s\" als Arealiste eingelesen werden? Solche Mails "
     u"werden dann beim Import vom Areamanager übernommen."},
    {"Msg_ListUnreadable", u"Die Arealiste konnte nicht gelesen werden: %s"},
    {"Msg_AreaKnown", u"Die Verbindung bietet die Area %s schon an."},
};
const TsmlMsgLangRes Messages("TAreaListCommands", Texts);

QString Text(const char* key, const QStringList& args = {}) { return LangText(Messages, key, args); }
std::u16string U16(const QString& s) { return s.toStdU16String(); }

// The calibration over `lines`; on OK the areas found become the uplink's.
void Calibrate(QWidget* parent, std::vector<std::u16string> lines, TNetLink* link, int uplink, TAreaKind kind,
               bool useAsStandard, TAreaManager& manager, TUserNotifier& notifier,
               const std::function<void()>& changed) {
  TCalibrator calibrator(std::move(lines), link, kind, useAsStandard, parent);
  if (calibrator.exec() != QDialog::Accepted) return;
  if (calibrator.StandardBox()->isChecked()) changed();
  const int added = manager.Merge(uplink, ParseAreaList(calibrator.Lines(), calibrator.Layout()));
  notifier.ShowInfo(U16(Text("Msg_AreasAdded", {QString::number(added)})));
}
}  // namespace

void UseMailAsAreaList(QWidget* parent, const TMail& mail, const TLinkList& links, TAreaManager& echo,
                       TAreaManager& file, TUserNotifier& notifier, const std::function<void()>& changed) {
  const int uplink = ArealistUplink(links, mail);
  if (uplink < 0) {
    notifier.ShowInfo(U16(Text("Msg_NoArealistUplink", {QString::fromStdString(AddrToStr(mail.Header.OrigAddr)),
                                                        QString::fromStdString(AddrToStr(mail.Header.DestAddr))})));
    return;
  }
  TNetLink& link = *links.Item(uplink);
  const std::u16string sender = DecodeCharset(mail.Header.FromName.View(), mail.Header.Charset);
  const std::u16string subject = DecodeCharset(mail.Header.Subject.View(), mail.Header.Charset);
  std::optional<TAreaKind> kind = RobotOfSender(link, sender);
  if (!kind) {
    TLTypeReq request(parent);
    if (request.exec() != QDialog::Accepted) return;
    kind = request.Kind();
    if (request.UseAsStandard()) {
      SetRobotSender(link, *kind, sender);
      changed();
    }
  }
  if (!subject.empty() && !HasRobotTitle(link, *kind, subject) &&
      notifier.AskYesNo(U16(Text("Msg_AddTitle", {QString::fromStdU16String(sender), QString::fromStdU16String(subject)})))) {
    AddRobotTitle(link, *kind, subject);
    changed();
  }
  Calibrate(parent, mail.TextLines(true), &link, uplink, *kind, true, *kind == TAreaKind::Echo ? echo : file,
            notifier, changed);
}

void AddAreaListFile(QWidget* parent, TAreaManager& manager, const TLinkList& links, int defaultCharset,
                     TUserNotifier& notifier, const std::function<void()>& changed) {
  TALReq request(links, defaultCharset, parent);
  if (request.exec() != QDialog::Accepted || request.Uplink() < 0) return;
  std::vector<std::u16string> lines;
  try {
    lines = ReadAreaListFile(request.FileName().toStdString(), request.Charset());
  } catch (const EIoError& e) {
    notifier.ShowError(U16(Text("Msg_ListUnreadable", {QString::fromStdString(e.what())})));
    return;
  }
  Calibrate(parent, std::move(lines), links.Item(request.Uplink()), request.Uplink(), manager.Kind(), false, manager,
            notifier, changed);
}

void AddAreaByHand(QWidget* parent, TAreaManager& manager, const TLinkList& links, TUserNotifier& notifier) {
  TAreaDescReq request(links, parent);
  if (request.exec() != QDialog::Accepted) return;
  if (!manager.AddAreaDescription(request.AreaName(), request.Description(), request.Uplink()))
    notifier.ShowInfo(U16(Text("Msg_AreaKnown", {QString::fromStdString(request.AreaName())})));
}
