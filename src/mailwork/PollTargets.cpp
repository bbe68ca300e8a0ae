#include "mailwork/PollTargets.h"

#include "core/TextHelpers.h"
#include "mailer/MBList.h"
#include "nodelist/NodelistLookup.h"
#include "nodelist/NodelistSearch.h"

TPollTarget MailboxTarget(const TMailBox& box) {
  return {Utf16ToUtf8(box.Name), box.Address.Address(),  box.Numbers,
          box.Flags,                {box.Tls, box.TlsPort, box.TlsPinned}, box.Cram == TMailBox::TCram::Allowed};
}

TMailBox* MailboxOf(TMBList& boxes, TFidoAddr address) {
  for (int i = 0; i < boxes.Count(); ++i) {
    if (AddrEqual(boxes.Item(i)->Address.Address(), address)) return boxes.Item(i);
  }
  return nullptr;
}

std::optional<TPollTarget> ChoosePollTarget(TMBList& boxes, const std::string& nodelistIndex,
                                            const std::optional<TFidoAddr>& address) {
  if (!address) return boxes.Count() == 0 ? std::nullopt : std::optional(MailboxTarget(*boxes.Item(0)));
  if (const TMailBox* box = MailboxOf(boxes, *address)) return MailboxTarget(*box);
  return NodelistTarget(nodelistIndex, *address);
}

std::optional<TPollTarget> NodelistTarget(const std::string& nodelistIndex, TFidoAddr address) {
  TNodelistLookup reader;
  reader.SetIndexDirectory(nodelistIndex);
  const int pos = reader.Count() == 0 ? -1 : reader.FindAddress(address);
  if (pos < 0) return std::nullopt;
  const TMiscFields misc = SplitMisc(reader.MiscAt(pos));
  return TPollTarget{Utf16ToUtf8(DisplayText(reader.NameAt(pos))), address, {"+" + misc.Phone},
                     misc.Flags.empty() ? "X75,V32,V32b" : misc.Flags, {}};
}
