/*
 * Provides the settings page that edits the text-group list in place. The left side mirrors the
 * list's group names. The right panel shows the selected group's name and one of its nine parts,
 * chosen by the combo box; the part's lines are shown as plain text. Edits to the name go through
 * the list's RenameTextGroup. Edits to the lines are written straight into the group on every
 * change. The filling_ flag keeps programmatic fills from being written back. The editing_ flag
 * keeps the list's callback during a rename from refilling the panel under the cursor.
 */
#include "ui/msgbase/TextGroupPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>

#include "msgbase/text/DefaultTextGroup.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/common/FormLangRes.h"

namespace {

struct TPartChoice {
  TTextPart part;
  const char* caption;
};

// The order here is the combo box order. ChosenPart indexes this array by the combo index, so the
// two must stay in step.
constexpr std::array<TPartChoice, 9> PartChoices{{
    {TTextPart::NewHeader, "Kopf für neue Nachrichten"},
    {TTextPart::NewFooter, "Ende für neue Nachrichten"},
    {TTextPart::ReplyHeader, "Kopf für Antworten"},
    {TTextPart::ReplyFooter, "Ende für Antworten"},
    {TTextPart::ForwardHeader, "Kopf für weitergeleitete Nachrichten"},
    {TTextPart::ForwardFooter, "Ende für weitergeleitete Nachrichten"},
    {TTextPart::CommentHeader, "Kopf für kommentierte Nachrichten"},
    {TTextPart::CommentFooter, "Ende für kommentierte Nachrichten"},
    {TTextPart::Origins, "Origins"},
}};

struct TMacroRow {
  const char* variable;
  const char* description;
};

// InsertMacro indexes this array by the tree's row number. The tree must therefore keep this order
// and must not be sorted.
constexpr std::array<TMacroRow, 23> MacroRows{{
    {"%origaddr", "Absenderadresse der Originalmail!"},
    {"%origname", "Absendername der Originalmail"},
    {"%destaddr", "Empfängeradresse der Originalmail"},
    {"%destname", "Empfängername der Originalmail"},
    {"%area", "Area der Originalmail"},
    {"%subject", "Betreff der Originalmail"},
    {"%senddate", "Datum der Originalmail"},
    {"%sendtime", "Zeit der Originalmail"},
    {"%sendday", "Wochtentag der Originalmail"},
    {"%tossdate", "Datum der Ankfunft"},
    {"%tosstime", "Zeit der Ankfunft"},
    {"%tossday", "Wochtentag der Ankfunft"},
    {"%newdestaddr", "Empfängeradresse der neuen Mail"},
    {"%newdestfirst", "Vorname Empfänger der neuen Mail"},
    {"%newdestname", "Empfängername der neuen Mail"},
    {"%neworigaddr", "Absenderadresse der neuen Mail"},
    {"%neworigfirst", "Vorname Absender der neuen Mail"},
    {"%neworigname", "Absendername der neuen Mail"},
    {"%newarea", "Area der neuen Mail"},
    {"%newsubject", "Subject der neuen Mail"},
    {"%storedate", "Datum der neuen Mail"},
    {"%storetime", "Zeit der neuen Mail"},
    {"%storeday", "Wochtentag der neuen Mail"},
}};

QString ToQString(const std::u16string& s) { return QString::fromStdU16String(s); }

// One line per line; an empty field is a part without lines.
QString JoinLines(const std::vector<std::u16string>& lines) {
  QStringList list;
  for (const std::u16string& line : lines) list << ToQString(line);
  return list.join(u'\n');
}

// Empty text yields no lines, whereas splitting "" would give one empty line. "a\n" becomes {"a",
// ""}, so a trailing newline survives the round trip through JoinLines.
std::vector<std::u16string> SplitLines(const QString& text) {
  std::vector<std::u16string> lines;
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(u'\n')) lines.push_back(line.toStdU16String());
  return lines;
}

}  // namespace

TTextGroupPage::TTextGroupPage(TVPTexts& texts, std::function<std::u16string()> firstUserName, QWidget* parent)
    : QWidget(parent), texts_(texts), firstUserName_(std::move(firstUserName)) {
  groups_ = new QListWidget;
  groups_->setObjectName("groups");
  add_ = new QPushButton(QString::fromUtf8("Hin&zufügen"));
  add_->setObjectName("add");
  delete_ = new QPushButton(QString::fromUtf8("&Löschen"));
  delete_->setObjectName("delete");
  up_ = new QPushButton("Hoch");
  up_->setObjectName("up");
  down_ = new QPushButton("Runter");
  down_->setObjectName("down");

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, delete_, up_, down_}) buttons->addWidget(b);
  auto* left = new QVBoxLayout;
  left->addWidget(groups_);
  left->addLayout(buttons);
  auto* purpose = new QLabel(QStringLiteral(
      "Textgruppen sind Vorlagen: Kopf und Ende jeder neuen Nachricht, Antwort, Weiterleitung und jedes "
      "Kommentars samt Origins. Jede Area benutzt eine von ihnen, ohne eigene Wahl die erste."));
  purpose->setObjectName(QStringLiteral("purpose"));
  purpose->setWordWrap(true);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addWidget(BuildPanel(), 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(purpose);
  layout->addLayout(columns, 1);

  // Every change of the selected row refills the panel and the button states.
  connect(groups_, &QListWidget::currentRowChanged, this, [this] { RefreshPanel(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddGroup(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteGroup(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveGroup(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveGroup(1); });

  setObjectName(QStringLiteral("TextGroupPage"));
  auto* lang = new TsmlFormLangRes(this, "TTextGroupPage");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("groups")};
  lang->IncludeListViewHead = true;
  lang->IncludeListViewItems = true;
  lang->Apply();

  // Attaches only after every widget exists, because Refill and RefreshPanel use groups_ and the
  // panel. The final RefreshPanel sets up the panel for whatever row is current.
  texts_.AttachView(this);
  RefreshPanel();
}

// Detaching here is why the list must outlive the page.
TTextGroupPage::~TTextGroupPage() { texts_.DetachView(this); }

QWidget* TTextGroupPage::BuildPanel() {
  panel_ = new QWidget;
  panel_->setObjectName("panel");
  name_ = new QLineEdit;
  name_->setObjectName("name");
  part_ = new QComboBox;
  part_->setObjectName("part");
  // Items are added in PartChoices order, so combo index i is PartChoices[i].
  for (const TPartChoice& c : PartChoices) part_->addItem(QString::fromUtf8(c.caption));
  lines_ = new QPlainTextEdit;
  lines_->setObjectName("lines");
  lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
  macros_ = new QTreeWidget;
  macros_->setObjectName("macros");
  macros_->setColumnCount(2);
  macros_->setHeaderLabels({"Variable", "Beschreibung"});
  macros_->setRootIsDecorated(false);
  for (const TMacroRow& row : MacroRows)
    macros_->addTopLevelItem(
        new QTreeWidgetItem(QStringList{QString::fromUtf8(row.variable), QString::fromUtf8(row.description)}));
  macros_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(name_);
  layout->addWidget(part_);
  layout->addWidget(lines_, 2);
  layout->addWidget(macros_, 1);

  // textEdited fires only for user typing, not for setText in RefreshPanel.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& name) { NameEdited(name); });
  connect(part_, &QComboBox::currentIndexChanged, this, [this] { FillPartText(); });
  // textChanged also fires for setPlainText in FillPartText, which is why PartTextEdited checks
  // filling_.
  connect(lines_, &QPlainTextEdit::textChanged, this, [this] { PartTextEdited(); });
  connect(macros_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { InsertMacro(item); });
  return panel_;
}

// Keeps the selected row; when it is gone, or nothing was selected, the last
// row is selected.
void TTextGroupPage::Refill(const std::vector<std::u16string>& names) {
  // Blocks currentRowChanged while rows are rebuilt, so RefreshPanel does not run halfway through.
  // It is run once at the end instead.
  const QSignalBlocker block(groups_);
  const int selected = groups_->currentRow();
  const int count = static_cast<int>(names.size());
  while (groups_->count() > count) delete groups_->takeItem(groups_->count() - 1);
  while (groups_->count() < count) groups_->addItem(QString());
  for (int i = 0; i < count; ++i) groups_->item(i)->setText(ToQString(names[i]));
  groups_->setCurrentRow(selected >= 0 && selected < count ? selected : count - 1);
  // During a rename the list calls back here. Refreshing then would reset name_'s text and caret
  // while the user types.
  if (!editing_) RefreshPanel();
}

TTextGroup* TTextGroupPage::SelectedGroup() const { return texts_.GroupAt(groups_->currentRow()); }

// The index is clamped because currentIndex is -1 when nothing is chosen, and that would read
// outside PartChoices.
TTextPart TTextGroupPage::ChosenPart() const { return PartChoices[std::max(part_->currentIndex(), 0)].part; }

void TTextGroupPage::RefreshPanel() {
  TTextGroup* group = SelectedGroup();
  // A null group, for example with no row selected, hides the panel and disables Löschen, Hoch and
  // Runter.
  panel_->setHidden(group == nullptr);
  const int row = groups_->currentRow();
  delete_->setEnabled(group != nullptr);
  up_->setEnabled(group != nullptr && row > 0);
  // Runter is enabled only when a row lies below the selected one.
  down_->setEnabled(group != nullptr && row < texts_.Count() - 1);
  if (!group) return;
  filling_ = true;
  name_->setText(ToQString(group->Name));
  // Choosing index 0 fires currentIndexChanged and so FillPartText. The explicit call below fills
  // the lines in either case.
  if (part_->currentIndex() < 0) part_->setCurrentIndex(0);
  filling_ = false;
  FillPartText();
}

void TTextGroupPage::FillPartText() {
  const TTextGroup* group = SelectedGroup();
  if (!group) return;
  filling_ = true;
  // setPlainText fires textChanged. Without filling_, the text just loaded would be written back
  // into the group.
  lines_->setPlainText(JoinLines(group->Part(ChosenPart())));
  filling_ = false;
}

void TTextGroupPage::NameEdited(const QString& name) {
  const int row = groups_->currentRow();
  if (filling_ || !texts_.GroupAt(row)) return;
  // Marks the rename so that Refill, called by the list, leaves the panel alone.
  editing_ = true;
  texts_.RenameTextGroup(row, name.toStdU16String());
  editing_ = false;
}

void TTextGroupPage::PartTextEdited() {
  TTextGroup* group = SelectedGroup();
  if (filling_ || !group) return;
  // Replaces the whole part on each keystroke. The group is changed directly, not through a list
  // call, so no Refill follows.
  group->Part(ChosenPart()) = SplitLines(lines_->toPlainText());
}

// The variable is taken from the table: the shown one may be translated.
void TTextGroupPage::InsertMacro(QTreeWidgetItem* item) {
  const int row = item ? macros_->indexOfTopLevelItem(item) : -1;
  if (row < 0 || !SelectedGroup()) return;
  // Inserts at the caret, then gives focus back so typing can continue.
  lines_->insertPlainText(QString::fromUtf8(MacroRows[row].variable));
  lines_->setFocus();
}

void TTextGroupPage::AddGroup() {
  // Without a callback the new group gets an empty user name.
  const std::u16string userName = firstUserName_ ? firstUserName_() : std::u16string();
  const int row = texts_.AddTextGroup(std::make_unique<TTextGroup>(NewDefaultTextGroup(userName)));
  // Selecting the returned row shows the new group in the panel.
  groups_->setCurrentRow(row);
}

// The selection afterwards follows Refill's rule: the same row index if it still exists, otherwise
// the last row.
void TTextGroupPage::DeleteGroup() { texts_.DeleteTextGroup(groups_->currentRow()); }

// The selection follows the moved group.
void TTextGroupPage::MoveGroup(int step) {
  const int row = groups_->currentRow();
  const int target = row + step;
  // Skips the move when either row has no group, for example Hoch on row 0, which asks for row -1.
  if (!texts_.GroupAt(row) || !texts_.GroupAt(target)) return;
  if (step < 0)
    texts_.MoveTextGroupUp(row);
  else
    texts_.MoveTextGroupDown(row);
  // Moves the selection to the group's new row.
  groups_->setCurrentRow(target);
}
