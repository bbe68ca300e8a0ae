#pragma once
// The settings page of the text groups: the groups by name, and for the
// selected one its name, the chooser of its nine template parts, the chosen
// part's lines and the macros that can be inserted into them. Every edit
// goes into the live list at once; there is nothing to apply later.
//
// The page is a view of the list: it follows every change of the list and
// must be destroyed before the list.
//
// The page follows the language (section TTextGroupPage): buttons, part
// names and the macro table by their names; the group names are data.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/PubLst.h"
#include "msgbase/text/TextGroup.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVPTexts;

class TTextGroupPage : public QWidget, private TPubLstView {
  Q_OBJECT
public:
  // `firstUserName` gives the name under the closing lines of a group the
  // page adds (empty: no name line).
  TTextGroupPage(TVPTexts& texts, std::function<std::u16string()> firstUserName, QWidget* parent = nullptr);
  ~TTextGroupPage() override;

  // Fills the detail panel from the selected group again.
  void RefreshPanel();

private:
  void Refill(const std::vector<std::u16string>& names) override;
  QWidget* BuildPanel();
  TTextGroup* SelectedGroup() const;
  TTextPart ChosenPart() const;
  void FillPartText();
  void NameEdited(const QString& name);
  void PartTextEdited();
  void InsertMacro(QTreeWidgetItem* item);
  void AddGroup();
  void DeleteGroup();
  void MoveGroup(int step);

  TVPTexts& texts_;
  std::function<std::u16string()> firstUserName_;
  bool filling_ = false;   // the panel is being filled, not edited
  bool editing_ = false;   // an edit of the panel is being written to the list

  QListWidget* groups_;
  QWidget* panel_;
  QLineEdit* name_;
  QComboBox* part_;
  QPlainTextEdit* lines_;
  QTreeWidget* macros_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* up_;
  QPushButton* down_;
};
