#include "ui/contacts/ContactsView.h"

#include <QHeaderView>
#include <QMenu>

#include "automation/AddressBook.h"
#include "core/MsgLangRes.h"
#include "ui/common/MainTexts.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_StereotypeName", u"Hans Mustermann"},
    {"Msg_NoContactSelected", u"Bitte wählen Sie zuerst einen Kontakt aus."},
    {"Msg_ConfirmDeleteContact", u"Wollen Sie den Kontakt %s wirklich löschen?"},
};
const TsmlMsgLangRes Messages("TContactsView", Texts);

constexpr int ContactRole = Qt::UserRole;

// A row of name, address (empty for none) and e-mail, ordered by the
// column sorted on: addresses in address order, texts without regard to case.
class TContactItem : public QTreeWidgetItem {
public:
  TContactItem(const TFriend* contact, const QString& name) {
    setText(TContactsView::ColName, name);
    if (contact->Address != TFidoAddr{})
      setText(TContactsView::ColAddress, QString::fromStdString(AddrToStr(contact->Address)));
    setText(TContactsView::ColEMail, QString::fromStdU16String(contact->EMail));
    setData(0, ContactRole, QVariant::fromValue(reinterpret_cast<quintptr>(contact)));
  }
  const TFriend* Contact() const { return reinterpret_cast<const TFriend*>(data(0, ContactRole).value<quintptr>()); }
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == TContactsView::ColAddress) {
      const TFidoAddr mine = Contact()->Address, theirs = static_cast<const TContactItem&>(other).Contact()->Address;
      if (mine != theirs) return AddrGreater(theirs, mine);
    }
    const int order = text(column).compare(other.text(column), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : text(column) < other.text(column);
  }
};
}  // namespace

QString ContactText(const char* key, const QStringList& args) { return LangText(Messages, key, args); }

TContactsView::TContactsView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("ContactsView"));
  setRootIsDecorated(false);
  setColumnCount(ColumnCount);
  // A common name and the address show whole in the side pane; the e-mail
  // takes the rest, and the user may widen any column.
  setColumnWidth(ColName, fontMetrics().averageCharWidth() * 18);
  header()->setSectionResizeMode(ColAddress, QHeaderView::ResizeToContents);
  setSortingEnabled(true);
  sortByColumn(0, Qt::AscendingOrder);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &TContactsView::ShowMenu);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    setCurrentItem(item);
    emit ContactActivated();
  });
}

TContactsView::~TContactsView() {
  if (book_) book_->RemoveObserver(observer_);
}

void TContactsView::SetBook(TGroup& book) {
  if (book_) book_->RemoveObserver(observer_);
  book_ = &book;
  observer_ = book.AddObserver([this](TPubLst&) {
    Refill();
    emit BookChanged();
  });
  Refill();
}

const TFriend* TContactsView::CurrentContact() const {
  const auto* item = static_cast<const TContactItem*>(currentItem());
  return item ? item->Contact() : nullptr;
}

void TContactsView::SetCurrentContact(const TFriend* contact) {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (static_cast<TContactItem*>(topLevelItem(i))->Contact() == contact) {
      setCurrentItem(topLevelItem(i));
      return;
    }
}

void TContactsView::Refill() {
  const TFriend* current = CurrentContact();
  clear();
  for (int i = 0; book_ && i < book_->Count(); ++i)
    addTopLevelItem(new TContactItem(book_->Item(i), QString::fromStdU16String(book_->Name(i))));
  if (current) SetCurrentContact(current);
}

void TContactsView::SetMenuActions(QList<QAction*> onContact, QAction* elsewhere) {
  onContact_ = std::move(onContact);
  elsewhere_ = elsewhere;
}

QList<QAction*> TContactsView::MenuActionsAt(const QPoint& pos) {
  if (QTreeWidgetItem* item = itemAt(pos)) {
    setCurrentItem(item);
    return onContact_;
  }
  return elsewhere_ ? QList<QAction*>{elsewhere_} : QList<QAction*>{};
}

void TContactsView::ShowMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.addActions(MenuActionsAt(pos));
  if (!menu.isEmpty()) menu.exec(viewport()->mapToGlobal(pos));
}
