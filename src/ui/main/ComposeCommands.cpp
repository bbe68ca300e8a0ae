#include "ui/main/ComposeCommands.h"

#include <algorithm>

#include "automation/AddressBook.h"
#include "msgbase/storage/AreaList.h"
#include "ui/editor/EditorTexts.h"

namespace {
using C = TMainCommand;

// A new message in the first chosen area that takes one, copies to the
// other chosen echo areas.
TComposeResult ComposeToAreas(const std::vector<TArea*>& areas, const TComposeContext& context) {
  auto writable = [](const TArea* a) { return a->Type() == AreaType::Echomail || a->Type() == AreaType::Netmail; };
  auto first = std::find_if(areas.begin(), areas.end(), writable);
  if (first == areas.end()) return {TComposeError::Nothing, {}, {}};
  TComposeResult result = ComposeNew(**first, context);
  for (const TArea* area : areas)
    if (area != *first && area->Type() == AreaType::Echomail) result.Draft.CopyAreas.push_back(area->Name());
  result.Draft.Focus = TDraftFocus::Receiver;
  return result;
}

TComposeResult Compose(const TComposeRequest& r, const TComposeContext& context) {
  if (r.Command == C::AcWriteToAreas) return ComposeToAreas(r.SelectedAreas, context);
  if (r.Command == C::AcWriteToContact) {
    if (!r.Contact) return {TComposeError::Nothing, {}, {}};
    return ComposeToContact(r.Contact->Name, r.Contact->Address, r.Contact->EMail, r.Area, context);
  }
  if (!r.Area) return {TComposeError::Nothing, {}, {}};
  if (r.Command == C::AcNewMail) return ComposeNew(*r.Area, context);
  if (!r.Mail) return {TComposeError::Nothing, {}, {}};
  const TAnswered answered{*r.Mail, r.Shown};
  switch (r.Command) {
    case C::AcReply: return ComposeReply(answered, true, context);
    case C::AcReplyNetmail: return ComposeReplyByNetmail(answered, true, context);
    case C::AcComment: return ComposeComment(answered, context);
    case C::AcForward: return ComposeForward(*r.Area, answered, context);
    case C::AcEditMsg: return ComposeChange(*r.Area, r.Index, *r.Mail, context);
    default: return {TComposeError::Nothing, {}, {}};
  }
}
}  // namespace

TComposeOutcome ComposeFor(const TComposeRequest& request, const TComposeContext& context) {
  TComposeResult result = Compose(request, context);
  switch (result.Error) {
    case TComposeError::None: return {std::move(result.Draft), {}};
    case TComposeError::NoUplink: return {std::nullopt, EditorText("Msg_NoMsgUplink")};
    case TComposeError::AreaMissing:
      return {std::nullopt, EditorText("Msg_AreaDoesNotExist", {QString::fromStdString(result.Area)})};
    case TComposeError::Nothing: return {};
  }
  return {};
}
