#pragma once
// One list of the settings window: the list's names in a titled group, and
// the buttons "Hin&zufügen", "&Löschen", "Hoch", "Runter", "&Eigenschaften"
// (only with a Properties action) and "Sortieren" (only with a Sort action)
// below. The page is a view of the list: it follows every
// change and keeps the selected row (the last one when that is gone). The
// buttons and a double click call the page's actions with the selected row;
// "&Löschen", "Hoch", "Runter" and "&Eigenschaften" are enabled only with a
// selection that they can act on, "&Löschen" only while MayDelete allows.
//
// Object names: prefix + "Box" (the group), "List", "Add", "Delete", "Up",
// "Down", "Properties", "Sort". The page must be destroyed before the list.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/PubLst.h"

class QListWidget;
class QPushButton;

class TSettingsListPage : public QWidget, private TPubLstView {
  Q_OBJECT
public:
  struct TActions {
    std::function<void()> Add;
    std::function<void(int row)> Delete;
    std::function<void(int row)> MoveUp;
    std::function<void(int row)> MoveDown;
    std::function<void(int row)> Properties;
    std::function<bool()> MayDelete = {};  // empty: always
    std::function<void()> Sort = {};
  };

  TSettingsListPage(TPubLst& list, const QString& prefix, const QString& title, TActions actions,
                    QWidget* parent = nullptr);
  ~TSettingsListPage() override;

  // -1 when nothing is selected.
  int Selected() const;
  void Select(int row);

signals:
  // The selected row changed (-1: none), also when the list changed under it.
  void SelectionChanged(int row);

private:
  void Refill(const std::vector<std::u16string>& names) override;
  void UpdateButtons();
  // Runs `action` on the selected row; with `follow` the selection follows
  // the entry.
  void ActOnSelected(const std::function<void(int)>& action, bool follow);

  TPubLst& list_;
  TActions actions_;
  QListWidget* rows_;
  QPushButton* delete_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* properties_ = nullptr;  // only with a Properties action
};

// Deleting and moving entries of `list` when `mayChange` allows it (a
// positioned list reports the change to those who hold positions in it).
template <class TList>
TSettingsListPage::TActions GuardedEdits(TList& list, const std::function<bool()>& mayChange) {
  TSettingsListPage::TActions actions;
  actions.Delete = [&list, mayChange](int row) {
    if (mayChange()) list.Delete(row);
  };
  actions.MoveUp = [&list, mayChange](int row) {
    if (mayChange()) list.MoveUp(row);
  };
  actions.MoveDown = [&list, mayChange](int row) {
    if (mayChange()) list.MoveDown(row);
  };
  return actions;
}
