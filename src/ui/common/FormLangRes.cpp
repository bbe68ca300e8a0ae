/*
 * A TWalk goes over a window and its children and builds keys from each object's name and
 * property. It sets the translation it finds, or falls back to the built-in text. Built-in texts
 * are kept as dynamic properties on the objects the first time they are seen, so every later walk
 * starts from them. TsmlFormLangRes runs a walk on Apply and again, through its event filter, on
 * each LanguageChange that SwitchLanguage sends to parentless windows. ApplyMenuLanguage does the
 * same for free menus, captions only.
 */
#include "ui/common/FormLangRes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "core/Language.h"

namespace {
// Set on every owner of a resource; a walk skips any child that carries it, together with
// everything below that child.
const char* const SectionProperty = "hbLangSection";

// The translation of one built-in text under one key; empty keeps it.
using TLookup = std::function<std::u16string(const std::string& key, const QString& builtIn)>;

// For example, component "OkButton" with property "Caption" gives "OkButton_Caption".
std::string Key(const QString& component, const char* property) {
  return component.toStdString() + '_' + property;
}

// For example, ("Kinds", "Items", 2) gives "Kinds_Items[2]".
std::string ItemKey(const QString& component, const char* property, int i) {
  return Key(component, property) + '[' + std::to_string(i) + ']';
}

// The built-in value of `property` of `object`: kept on the object at the
// first walk.
QVariant BuiltIn(QObject* object, const char* property, const std::function<QVariant()>& current) {
  // One dynamic property per translated property, so a caption and a hint kept on the same object
  // do not overwrite each other.
  QByteArray name = QByteArray("hbBuiltIn_") + property;
  QVariant kept = object->property(name.constData());
  // Only an invalid QVariant means nothing is kept yet; a kept empty string is still valid, so an
  // empty built-in text is never read again.
  if (kept.isValid()) return kept;
  QVariant now = current();
  object->setProperty(name.constData(), now);
  return now;
}

void TranslateText(QObject* object, const std::string& key, const char* property, const TLookup& lookup,
                   const std::function<QString()>& get, const std::function<void(const QString&)>& set) {
  QString builtIn = BuiltIn(object, property, [&] { return QVariant(get()); }).toString();
  // An empty lookup result restores the built-in text, and the setter is called only when the
  // shown text differs from the wanted one.
  std::u16string t = lookup(key, builtIn);
  QString wanted = t.empty() ? builtIn : QString::fromStdU16String(t);
  if (get() != wanted) set(wanted);
}

// Item lists the program refills keep their new items as built-in texts.
void TranslateItems(QObject* object, const QString& name, const char* property, const TLookup& lookup, int count,
                    const std::function<QString(int)>& get, const std::function<void(int, const QString&)>& set) {
  auto snapshot = [&] {
    QStringList items;
    for (int i = 0; i < count; ++i) items << get(i);
    return QVariant(items);
  };
  QStringList builtIn = BuiltIn(object, property, snapshot).toStringList();
  // A different length means the program refilled the list; without retaking the snapshot,
  // builtIn[i] would run past the kept list.
  if (builtIn.size() != count) {
    builtIn = snapshot().toStringList();
    object->setProperty((QByteArray("hbBuiltIn_") + property).constData(), builtIn);
  }
  for (int i = 0; i < count; ++i) {
    std::u16string t = lookup(ItemKey(name, property, i), builtIn[i]);
    QString wanted = t.empty() ? builtIn[i] : QString::fromStdU16String(t);
    if (get(i) != wanted) set(i, wanted);
  }
}

// Qt's tool tip of an action without one of its own: the text without "&"
// and a trailing "...".
QString DefaultActionTip(QString text) {
  // For example, "&Open..." gives "Open".
  text.remove(QLatin1Char('&'));
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  if (text.endsWith(QChar(0x2026))) text.chop(1);
  return text.trimmed();
}

struct TWalk {
  const TsmlFormLangRes& Res;
  QWidget* Owner;
  TLookup Lookup;

  void Text(QObject* o, const QString& name, const char* property, const std::function<QString()>& get,
            const std::function<void(const QString&)>& set) const {
    TranslateText(o, Key(name, property), property, Lookup, get, set);
  }

  void Tip(QWidget* w, const QString& name) const {
    // A widget without a built-in tool tip gets none from the language either, because no Hint key
    // is read for it.
    if (BuiltIn(w, "Hint", [&] { return QVariant(w->toolTip()); }).toString().isEmpty()) return;
    Text(w, name, "Hint", [w] { return w->toolTip(); }, [w](const QString& s) { w->setToolTip(s); });
  }

  void Action(QAction* a, const QString& name) const {
    // Decided once at the first walk and then kept. An action with only Qt's derived tip gets no
    // Hint key, so its tip keeps following the translated caption.
    bool ownTip = BuiltIn(a, "HasHint", [a] { return QVariant(a->toolTip() != DefaultActionTip(a->text())); })
                      .toBool();
    Text(a, name, "Caption", [a] { return a->text(); }, [a](const QString& s) { a->setText(s); });
    if (ownTip) Text(a, name, "Hint", [a] { return a->toolTip(); }, [a](const QString& s) { a->setToolTip(s); });
  }

  void TreeWidget(QTreeWidget* tree, const QString& name) const {
    QTreeWidgetItem* header = tree->headerItem();
    if (Res.IncludeListViewHead && header)
      TranslateItems(tree, name, "ColumnCaption", Lookup, header->columnCount(),
                     [header](int i) { return header->text(i); },
                     [header](int i, const QString& s) { header->setText(i, s); });
    if (Res.IncludeListViewItems) {
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        // The row key also serves as the property name under which the row's built-in text is kept
        // on the tree, so rows do not overwrite one another.
        std::string key = ItemKey(name, "ItemCaption", i);
        TranslateText(tree, key, key.c_str(), Lookup, [item] { return item->text(0); },
                      [item](const QString& s) { item->setText(0, s); });
        for (int j = 1; j < item->columnCount(); ++j) {
          // Sub-item columns count from 0 after the first column: column 2 of row 1 gives
          // "Name_SubItem[1]Caption[1]".
          std::string key = Key(name, "SubItem") + '[' + std::to_string(i) + "]Caption[" + std::to_string(j - 1) + ']';
          TranslateText(tree, key, key.c_str(), Lookup, [item, j] { return item->text(j); },
                        [item, j](const QString& s) { item->setText(j, s); });
        }
      }
    }
    if (Res.IncludeTreeViewItems) {
      int index = 0;
      // Items are numbered depth first across the whole tree: a top item with two children takes
      // 0, 1 and 2, and the next top item takes 3.
      std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
        std::string key = ItemKey(name, "ItemText", index++);
        TranslateText(tree, key, key.c_str(), Lookup, [item] { return item->text(0); },
                      [item](const QString& s) { item->setText(0, s); });
        for (int c = 0; c < item->childCount(); ++c) visit(item->child(c));
      };
      for (int i = 0; i < tree->topLevelItemCount(); ++i) visit(tree->topLevelItem(i));
    }
  }

  void Component(QObject* o, const QString& name) const {
    // At most one branch applies per object, tested in this order; the tool tip below is handled
    // for every named widget whatever its kind.
    if (auto* a = qobject_cast<QAction*>(o)) return Action(a, name);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      Text(l, name, "Caption", [l] { return l->text(); }, [l](const QString& s) { l->setText(s); });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      Text(b, name, "Caption", [b] { return b->text(); }, [b](const QString& s) { b->setText(s); });
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      Text(g, name, "Caption", [g] { return g->title(); }, [g](const QString& s) { g->setTitle(s); });
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
      Text(m, name, "Caption", [m] { return m->title(); }, [m](const QString& s) { m->setTitle(s); });
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      Text(e, name, "TextHint", [e] { return e->placeholderText(); },
           [e](const QString& s) { e->setPlaceholderText(s); });
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      TranslateItems(c, name, "Items", Lookup, c->count(), [c](int i) { return c->itemText(i); },
                     [c](int i, const QString& s) { c->setItemText(i, s); });
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
      TranslateItems(lw, name, "Items", Lookup, lw->count(), [lw](int i) { return lw->item(i)->text(); },
                     [lw](int i, const QString& s) { lw->item(i)->setText(s); });
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      TranslateItems(t, name, "Tabs", Lookup, t->count(), [t](int i) { return t->tabText(i); },
                     [t](int i, const QString& s) { t->setTabText(i, s); });
    } else if (auto* bar = qobject_cast<QTabBar*>(w); bar && !qobject_cast<QTabWidget*>(bar->parentWidget())) {
      TranslateItems(bar, name, "Tabs", Lookup, bar->count(), [bar](int i) { return bar->tabText(i); },
                     [bar](int i, const QString& s) { bar->setTabText(i, s); });
    } else if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
      TreeWidget(tw, name);
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      // Columns without a header item read as empty and are never written.
      TranslateItems(table, name, "ColumnsCaption", Lookup, table->columnCount(),
                     [table](int i) { return table->horizontalHeaderItem(i) ? table->horizontalHeaderItem(i)->text() : QString(); },
                     [table](int i, const QString& s) {
                       if (table->horizontalHeaderItem(i)) table->horizontalHeaderItem(i)->setText(s);
                     });
    }
    Tip(w, name);
  }

  static QString Name(QObject* o) {
    // An unnamed label whose buddy is "Path" is called "PathLabel". Any other unnamed object gets
    // an empty name and is not translated, although its children still are.
    if (!o->objectName().isEmpty()) return o->objectName();
    if (auto* l = qobject_cast<QLabel*>(o); l && l->buddy() && !l->buddy()->objectName().isEmpty())
      return l->buddy()->objectName() + QStringLiteral("Label");
    return {};
  }

  // Qt's own parts of a widget (a spin box's line edit, a tab bar's scroll
  // buttons, the menu bar's extension button) carry no text of ours; what
  // lies inside them (a tab widget's pages) does.
  static bool QtPart(QObject* o) {
    return o->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QTabBar*>(o->parent());
  }

  void Children(QObject* parent) const {
    for (QObject* o : parent->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      // Windows of their own are left to their own resources; menus count as windows in Qt but
      // stay part of this walk.
      if (w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
      // A child that has a section belongs to another resource, and the resource object itself
      // holds no text.
      if (o->property(SectionProperty).isValid() || qobject_cast<TsmlFormLangRes*>(o)) continue;
      QString name = Name(o);
      if (!name.isEmpty() && !Res.IgnoreControls.contains(name) && !qobject_cast<QSplitter*>(o) &&
          !qobject_cast<QTimer*>(o) && !QtPart(o))
        Component(o, name);
      // Descends into every child that was not skipped above, named or not.
      Children(o);
    }
  }

  void Form() const {
    QString name = Owner->objectName();
    // Only a top-level owner has a title of its own.
    if (!Res.IgnoreFormCaption && Owner->isWindow())
      Text(Owner, name, "Caption", [this] { return Owner->windowTitle(); },
           [this](const QString& s) { Owner->setWindowTitle(s); });
    // The font keys are read with an empty built-in value, so a missing key changes nothing; a
    // size that is not a number reads as 0 and keeps the current size.
    QString family = QString::fromStdU16String(Lookup(Key(name, "FontName"), QString()));
    int size = QString::fromStdU16String(Lookup(Key(name, "FontSize"), QString())).toInt();
    if (!family.isEmpty() || size > 0) {
      QFont font = Owner->font();
      if (!family.isEmpty()) font.setFamily(family);
      if (size > 0) font.setPointSize(size);
      Owner->setFont(font);
    }
    Tip(Owner, name);
    Children(Owner);
  }
};
}  // namespace

TsmlFormLangRes::TsmlFormLangRes(QWidget* owner, const char* section)
    : QObject(owner), owner_(owner), section_(section) {
  setObjectName(QStringLiteral("LangRes"));
  // Marks the owner so that a walk over an enclosing window leaves it and its children alone.
  owner->setProperty(SectionProperty, QString::fromStdString(section_));
  owner->installEventFilter(this);
}

void TsmlFormLangRes::Apply() {
  std::shared_ptr<const TLangFile> file = CurrentLanguage();
  TWalk{*this, owner_,
        [&](const std::string& key, const QString& builtIn) {
          // The shared pointer holds the file for the whole walk, even if the current language
          // changes meanwhile.
          return ReadText(*file, section_, key, builtIn.toStdU16String());
        }}
      .Form();
  if (Retranslate) Retranslate();
}

void TsmlFormLangRes::Apply(TLangFile& file, const TLangSwitches& switches) {
  TWalk{*this, owner_,
        [&](const std::string& key, const QString& builtIn) {
          // The window's font is no text: never written by auto-create.
          if (key.ends_with("_FontName") || key.ends_with("_FontSize"))
            return ReadText(static_cast<const TLangFile&>(file), section_, key, {});
          return ReadText(file, switches, section_, key, builtIn.toStdU16String());
        }}
      .Form();
  if (Retranslate) Retranslate();
}

bool TsmlFormLangRes::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on, not consumed, so the owner still receives its LanguageChange.
  if (watched == owner_ && event->type() == QEvent::LanguageChange) Apply();
  return QObject::eventFilter(watched, event);
}

void ApplyMenuLanguage(QMenu* menu, const std::string& section) {
  std::shared_ptr<const TLangFile> file = CurrentLanguage();
  TLookup lookup = [&](const std::string& key, const QString& builtIn) {
    return ReadText(*file, section, key, builtIn.toStdU16String());
  };
  for (QAction* action : menu->actions()) {
    // Separators have no text. Unnamed actions keep their text, but their submenus are still
    // visited.
    if (action->isSeparator()) continue;
    if (!action->objectName().isEmpty())
      TranslateText(action, Key(action->objectName(), "Caption"), "Caption", lookup,
                    [action] { return action->text(); }, [action](const QString& s) { action->setText(s); });
    // Submenus share the section, and keys are built from the action name alone, so equal names in
    // different submenus read the same key.
    if (action->menu()) ApplyMenuLanguage(action->menu(), section);
  }
}

void SwitchLanguage(std::shared_ptr<const TLangFile> file) {
  // The language is switched before any event is sent, so each Apply reads the new file.
  SetCurrentLanguage(std::move(file));
  for (QWidget* window : QApplication::topLevelWidgets())
    if (!window->parentWidget()) {
      QEvent change(QEvent::LanguageChange);
      QCoreApplication::sendEvent(window, &change);
    }
}
