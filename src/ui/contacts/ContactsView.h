#pragma once
// The main window's contacts view: the contacts of the address book with
// name, address and e-mail, ordered by name without regard to case (a click
// on a header sorts by that column or reverses the order), filled anew on every change of the address book, whoever made it
// (a window, the nodelist lookup, the import's filters through the
// user-interface thread). The current contact stays current across a refill
// while it exists. The context menu offers the contact commands on a
// contact, and only "Neuer Kontakt ..." elsewhere.
//
// The texts of the contact commands (message list "TContactsView") come
// with ContactText, in the current language.
// Runs on the user-interface thread.
#include <QList>
#include <QTreeWidget>

class QAction;
class TGroup;
struct TFriend;

QString ContactText(const char* key, const QStringList& args = {});

class TContactsView : public QTreeWidget {
  Q_OBJECT
public:
  enum TColumn { ColName, ColAddress, ColEMail, ColumnCount };

  explicit TContactsView(QWidget* parent = nullptr);
  ~TContactsView() override;
  // Shows `book` from now on; it outlives the view.
  void SetBook(TGroup& book);
  TGroup* Book() const { return book_; }
  // The contact of the current row, or none.
  const TFriend* CurrentContact() const;
  // Makes the row of `contact` current.
  void SetCurrentContact(const TFriend* contact);
  // The actions of the context menu: `onContact` over a contact, `elsewhere` otherwise.
  void SetMenuActions(QList<QAction*> onContact, QAction* elsewhere);
  // What the context menu offers at `pos` of the viewport; a contact there becomes the current one.
  QList<QAction*> MenuActionsAt(const QPoint& pos);

signals:
  // The address book changed and the view shows it.
  void BookChanged();
  // A contact was double-clicked (it is the current one).
  void ContactActivated();

private:
  void Refill();
  void ShowMenu(const QPoint& pos);

  TGroup* book_ = nullptr;
  int observer_ = 0;
  QList<QAction*> onContact_;
  QAction* elsewhere_ = nullptr;
};
