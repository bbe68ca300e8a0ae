// The main window's contact commands: the contacts view, new contact,
// properties, deleting, writing to a contact and adding the senders of
// messages. Part of TMessageListWindow (MessageListWindow.h).
#include "ui/main/MessageListWindow.h"

#include <QAction>

#include "automation/AddressBook.h"
#include "automation/SenderContacts.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "ui/contacts/AddressProperties.h"
#include "ui/contacts/ContactsView.h"
#include "ui/editor/OpenEditors.h"

void TMessageListWindow::ConnectContactCommands() {
  auto on = [this](TMainCommand command, void (TMessageListWindow::*handler)()) {
    connect(Action(command), &QAction::triggered, this, handler);
  };
  using C = TMainCommand;
  on(C::AcNewContact, &TMessageListWindow::NewContact);
  on(C::AcNewContact2, &TMessageListWindow::NewContact);
  on(C::AcWriteToContact, &TMessageListWindow::WriteToContact);
  on(C::AcDelContact, &TMessageListWindow::DeleteContact);
  on(C::AcContactProperties, &TMessageListWindow::ShowContactProperties);
  on(C::AcAddContact, &TMessageListWindow::AddSendersToContacts);
  contacts_->SetMenuActions({Action(C::AcWriteToContact), Action(C::AcDelContact), Action(C::AcContactProperties),
                             Action(C::AcNewContact)},
                            Action(C::AcNewContact));
  connect(contacts_, &TContactsView::ContactActivated, this, &TMessageListWindow::WriteToContact);
  connect(contacts_, &QTreeWidget::currentItemChanged, this, &TMessageListWindow::UpdateCommands);
  connect(contacts_, &TContactsView::BookChanged, this, &TMessageListWindow::SaveConfiguration);
}

void TMessageListWindow::SetContacts(TGroup& book) {
  contacts_->SetBook(book);
  editors_->SetContacts(&book);
  UpdateCommands();
}

void TMessageListWindow::NewContact() {
  TGroup* book = contacts_->Book();
  if (!book) return;
  TFriend contact;
  contact.Name = ContactText("Msg_StereotypeName").toStdU16String();
  book->AddFriend(contact);
  const TFriend& added = *book->Item(book->Count() - 1);
  contacts_->SetCurrentContact(&added);
  TAddressProperties::ShowFor(*book, added, this)->FocusName();
}

void TMessageListWindow::WriteToContact() {
  if (!contacts_->CurrentContact()) {
    notifier_->ShowInfo(ContactText("Msg_NoContactSelected").toStdU16String());
    return;
  }
  Compose(TMainCommand::AcWriteToContact);
}

void TMessageListWindow::DeleteContact() {
  TGroup* book = contacts_->Book();
  const TFriend* contact = contacts_->CurrentContact();
  if (!book || !contact || !contacts_->hasFocus()) return;
  const int index = book->IndexOfObject(contact);
  if (index < 0 ||
      !notifier_->AskYesNo(
          ContactText("Msg_ConfirmDeleteContact", {QString::fromStdU16String(book->Name(index))}).toStdU16String()))
    return;
  // The question may have let the book change: the contact is looked up again.
  if (const int now = book->IndexOfObject(contact); now >= 0) book->Delete(now);
}

void TMessageListWindow::ShowContactProperties() {
  if (const TFriend* contact = contacts_->CurrentContact(); contact && contacts_->Book())
    TAddressProperties::ShowFor(*contacts_->Book(), *contact, this);
}

void TMessageListWindow::AddSendersToContacts() {
  if (TGroup* book = contacts_->Book(); book && area_)
    AddSenders(*book, SelectedMails(), area_->Name(), static_cast<uint8_t>(area_->Settings().DefaultEncoding));
}
