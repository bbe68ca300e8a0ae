#pragma once
// The texts of one window's widgets from the current language, by object
// name, in the window's section (its class name):
//   Name_Caption            text of a label or button, title of a group box
//                           or menu, text of an action, the window's title
//   Name_Hint               tool tip
//   Name_TextHint           placeholder text of a line edit
//   Name_Items[i]           combo box and list items
//   Name_Tabs[i]            tab titles
//   Name_ColumnCaption[i]   tree widget header (IncludeListViewHead)
//   Name_ItemCaption[i], Name_SubItem[i]Caption[j]
//                           tree widget rows (IncludeListViewItems)
//   Name_ItemText[i]        tree widget items by absolute index
//                           (IncludeTreeViewItems)
//   Name_ColumnsCaption[i]  table widget header
//   Window_FontName, Window_FontSize   the window's font (size 0 keeps it)
// An unnamed label whose buddy is named counts as buddy name + "Label".
// Widgets that are windows of their own, and widgets that own a resource of
// their own (frames), are left to their resources; so are the names in
// IgnoreControls (texts the program sets itself).
//
// The first walk keeps each built-in text, and every walk starts from them:
// switching languages never stacks translations, and a key the language
// lacks shows the built-in text again. On QEvent::LanguageChange (see
// SwitchLanguage) the resource walks again and then calls Retranslate, where
// the window renews the texts it composes from its message list.
#include <QObject>
#include <QStringList>
#include <functional>
#include <string>

#include "core/LangFile.h"

class QMenu;
class QWidget;

class TsmlFormLangRes : public QObject {
  Q_OBJECT
public:
  // `section` is the owner's class name.
  TsmlFormLangRes(QWidget* owner, const char* section);

  QStringList IgnoreControls;
  bool IgnoreFormCaption = false;
  bool IncludeListViewHead = false;
  bool IncludeListViewItems = false;
  bool IncludeTreeViewItems = false;
  std::function<void()> Retranslate;

  const std::string& Section() const { return section_; }
  // Walks the owner with the current language, then calls Retranslate.
  void Apply();
  // Walks the owner with `file`: in auto-create mode every key the file
  // lacks is added with its built-in text (the making of language files).
  void Apply(TLangFile& file, const TLangSwitches& switches);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* owner_;
  std::string section_;
};

// A pop-up menu that no window owns: each item's "Name_Caption", recursively.
void ApplyMenuLanguage(QMenu* menu, const std::string& section);

// Makes `file` the current language and lets every open window walk again.
void SwitchLanguage(std::shared_ptr<const TLangFile> file);
