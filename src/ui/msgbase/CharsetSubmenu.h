#pragma once
// A menu of the selectable character sets as radio entries: optionally a
// first entry with code 0 (e.g. "automatic") and a separator, then one entry
// per registry entry. Clicking an entry checks it, makes its code the checked
// code and calls the click callback.
#include <QObject>
#include <QString>
#include <functional>

#include "msgbase/text/CharsetRegistry.h"

class QActionGroup;
class QMenu;

class TTBXCharsetSubmenu : public QObject {
public:
  TTBXCharsetSubmenu(QMenu* menu, const TCharsetRegistry& registry, const QString& firstCaption,
                     QObject* parent = nullptr);

  QMenu* Menu() const { return menu_; }
  int Code() const { return code_; }
  // Checks the entry with the code and clears the others; none is checked
  // when no entry has the code.
  void SetCode(int code);
  const QString& FirstCaption() const { return firstCaption_; }
  // A changed caption rebuilds the entries.
  void SetFirstCaption(const QString& caption);
  // The first entry is "<Automatisch>" in the current language, renewed by
  // every Refill; SetFirstCaption ends that.
  void SetAutomaticFirstEntry();
  void SetOnClick(std::function<void(int code)> onClick) { onClick_ = std::move(onClick); }
  // Rebuilds the entries from the registry, keeping the checked code.
  void Refill();

private:
  void AddEntry(const QString& caption, int code);

  QMenu* menu_;
  const TCharsetRegistry& registry_;
  QActionGroup* group_;
  QString firstCaption_;
  bool automatic_ = false;
  int code_ = 0;
  std::function<void(int)> onClick_;
};
