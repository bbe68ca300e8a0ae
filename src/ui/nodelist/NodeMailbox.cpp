#include "ui/nodelist/NodeMailbox.h"

#include "mailer/MailBox.h"
#include "ui/nodelist/NodelistLookupWindow.h"

namespace {
// "-Unpublished-" and the zeros of a system reached only over the
// internet ("000-0-0") name no number to dial.
bool Dialable(const QString& phone) {
  for (QChar c : phone)
    if (c.isDigit() && c != QLatin1Char('0')) return true;
  return false;
}
}  // namespace

std::unique_ptr<TMailBox> MailboxFromNode(const TNodeChoice& node) {
  auto box = std::make_unique<TMailBox>();
  box->Address.SetAddress(node.Address);
  box->Sysop = node.Sysop.toStdU16String();
  box->Name = node.Name.toStdU16String();
  box->Filelist.clear();
  box->Flags = node.Flags.toStdString();
  if (Dialable(node.Phone)) box->Numbers = {node.Phone.trimmed().toStdString()};
  return box;
}
