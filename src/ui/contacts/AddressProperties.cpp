#include "ui/contacts/AddressProperties.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "areamgr/EntryChecks.h"
#include "automation/AddressBook.h"
#include "core/MsgLangRes.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/PropertiesInputs.h"

namespace {
const TMsgText Texts[] = {
    {"Form_Caption", u"Eigenschaften von %s"},
};
const TsmlMsgLangRes Messages("TAddressProperties", Texts);

// The open windows, one per contact (user-interface thread only).
std::vector<TAddressProperties*> OpenWindows;

QString AddressText(const TFidoAddr& address) {
  return address == TFidoAddr{} ? QString() : QString::fromStdString(AddrToStr(address));
}

QGroupBox* Group(const char* name, const QString& title, QWidget* field, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(box);
  layout->addWidget(field);
  return box;
}
}  // namespace

TAddressProperties* TAddressProperties::ShowFor(TGroup& book, const TFriend& contact, QWidget* parent) {
  auto open = std::find_if(OpenWindows.begin(), OpenWindows.end(),
                           [&](const TAddressProperties* w) { return w->contact_ == &contact; });
  const bool fresh = open == OpenWindows.end();
  TAddressProperties* window = fresh ? new TAddressProperties(book, contact, parent) : *open;
  window->ShowInFront(fresh);
  return window;
}

TAddressProperties::TAddressProperties(TGroup& book, const TFriend& contact, QWidget* parent)
    : TPropertiesWindow(parent), book_(book), contact_(&contact) {
  setObjectName(QStringLiteral("AddressProperties"));
  OpenWindows.push_back(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  pages_->addTab(BuildDataPage(), QStringLiteral("Daten"));
  notes_ = new QPlainTextEdit;
  notes_->setObjectName(QStringLiteral("Notes"));
  pages_->addTab(notes_, QStringLiteral("Notizen"));
  SetPages(pages_);
  auto* lang = new TsmlFormLangRes(this, "TAddressProperties");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("AddressReason")};
  lang->Retranslate = [this] {
    UpdateCaption();
    RefreshEntryReasons(this);
  };
  lang->Apply();
  ShowValues();
  connect(name_, &QLineEdit::textEdited, this, &TAddressProperties::UpdateCaption);
  observer_ = book_.AddObserver([this](TPubLst&) {
    if (book_.IndexOfObject(contact_) < 0) close();
  });
}

TAddressProperties::~TAddressProperties() {
  book_.RemoveObserver(observer_);
  std::erase(OpenWindows, this);
}

QWidget* TAddressProperties::BuildDataPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  name_ = NewEdit(QStringLiteral("ContactName"), page);
  layout->addWidget(Group("GrpName", QStringLiteral(" Name "), name_, page));

  auto* fidonet = new QWidget(page);
  auto* fidonetRow = new QHBoxLayout(fidonet);
  fidonetRow->setContentsMargins(0, 0, 0, 0);
  address_ = NewEdit(QStringLiteral("ContactAddress"), fidonet);
  TEntryReason* reason = WatchAddress(address_, fidonet, TEmptyAddress::Quiet);
  reason->setObjectName(QStringLiteral("AddressReason"));
  fidonetRow->addWidget(NewLabel(QStringLiteral("LblNetmail"), QStringLiteral("Netmail"), fidonet));
  fidonetRow->addWidget(address_, 1);
  fidonetRow->addWidget(reason, 1);
  layout->addWidget(Group("GrpFidonet", QStringLiteral(" Fidonet "), fidonet, page));

  auto* internet = new QWidget(page);
  auto* internetRow = new QHBoxLayout(internet);
  internetRow->setContentsMargins(0, 0, 0, 0);
  email_ = NewEdit(QStringLiteral("ContactEMail"), internet);
  internetRow->addWidget(NewLabel(QStringLiteral("LblEMail"), QStringLiteral("eMail"), internet));
  internetRow->addWidget(email_, 1);
  layout->addWidget(Group("GrpInternet", QStringLiteral(" Internet "), internet, page));
  layout->addStretch(1);
  return page;
}

void TAddressProperties::ShowValues() {
  name_->setText(QString::fromStdU16String(contact_->Name));
  address_->setText(AddressText(contact_->Address));
  email_->setText(QString::fromStdU16String(contact_->EMail));
  QStringList notes;
  for (const std::u16string& line : contact_->Notes) notes << QString::fromStdU16String(line);
  notes_->setPlainText(notes.join(QLatin1Char('\n')));
  RefreshEntryReasons(this);
  UpdateCaption();
  SetModified(false);
}

void TAddressProperties::UpdateCaption() {
  setWindowTitle(QString::fromStdU16String(Messages.Format("Form_Caption", {name_->text().toStdU16String()})));
}

void TAddressProperties::FocusName() {
  pages_->setCurrentIndex(0);
  name_->setFocus();
  name_->selectAll();
}

bool TAddressProperties::Store() {
  const int index = book_.IndexOfObject(contact_);
  if (index < 0) return false;
  TFriend contact = *contact_;
  const QString address = address_->text().trimmed();
  if (address.isEmpty()) {
    contact.Address = TFidoAddr{};
  } else {
    const TAddressCheck check = CheckAddressEntry(address.toStdString());
    if (!check.Usable()) {
      pages_->setCurrentIndex(0);
      address_->setFocus();
      return false;
    }
    contact.Address = check.Address;
  }
  contact.Name = name_->text().toStdU16String();
  contact.EMail = email_->text().trimmed().toStdU16String();
  contact.Notes.clear();
  if (!notes_->toPlainText().isEmpty())
    for (const QString& line : notes_->toPlainText().split(QLatin1Char('\n')))
      contact.Notes.push_back(line.toStdU16String());
  book_.Replace(index, contact);
  ShowValues();
  return true;
}
