/*
 * Shows an area list's lines in a fixed-width list with three spin boxes: the name column, the
 * description line relative to the name line, and the description column. Choosing a line or
 * changing any number calls Preview, which parses the current line with Layout() and shows the
 * name and description found. With an uplink, the spin boxes start from the robot's stored layout
 * for kind_, and accept stores Layout() back only when the standard box is checked. Without an
 * uplink, OK stays disabled and accept does nothing.
 */
#include "ui/areamgr/Calibrator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "areamgr/AreaListUse.h"
#include "areamgr/NetLink.h"
#include "ui/common/FormLangRes.h"

namespace {
QLabel* Text(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(low, high);
  return spin;
}

// Read-only, because these edits only show what the layout finds in the chosen line.
QLineEdit* Shown(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}
}  // namespace

TCalibrator::TCalibrator(std::vector<std::u16string> lines, TNetLink* uplink, TAreaKind kind, bool useAsStandard,
                         QWidget* parent)
    : QDialog(parent), lines_(std::move(lines)), uplink_(uplink), kind_(kind) {
  setObjectName(QStringLiteral("Calibrator"));
  setWindowTitle(QStringLiteral("Kalibrierung der Arealistenauswertung"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("LbLines"));
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  for (const std::u16string& line : lines_) list_->addItem(QString::fromStdU16String(line));
  // The hint text tells the user to set the description column to 0 when the list has no
  // descriptions. The description line ranges from five lines above the name line to five lines
  // below it.
  nameColumn_ = Spin(this, "SeNameColumn", 1, 80);
  descLine_ = Spin(this, "SeDescLine", -5, 5);
  descColumn_ = Spin(this, "SeDescColumn", 0, 80);
  name_ = Shown(this, "EdAreaName");
  description_ = Shown(this, "EdAreaDesc");
  standard_ = new QCheckBox(QStringLiteral("Als Standard für diese Verbindung verwenden"), this);
  standard_->setObjectName(QStringLiteral("CbStandard"));
  standard_->setChecked(useAsStandard);
  if (uplink_) {
    const TAreaListLayout layout = RobotLayout(*uplink_, kind_);
    nameColumn_->setValue(layout.NameColumn);
    descLine_->setValue(layout.DescLine);
    descColumn_->setValue(layout.DescColumn);
  }
  // The box is hidden without an uplink because storing the numbers needs one.
  standard_->setVisible(uplink_ != nullptr);

  auto* grid = new QGridLayout;
  grid->addWidget(Text(this, "LblAreaName", QStringLiteral("Areaname")), 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(Text(this, "LblNameColumn", QStringLiteral("Anfangsspalte")), 0, 2);
  grid->addWidget(nameColumn_, 0, 3);
  grid->addWidget(Text(this, "LblAreaDesc", QStringLiteral("Beschreibung")), 1, 0);
  grid->addWidget(description_, 1, 1);
  grid->addWidget(Text(this, "LblDescColumn", QStringLiteral("Anfangsspalte")), 1, 2);
  grid->addWidget(descColumn_, 1, 3);
  grid->addWidget(Text(this, "LblDescLine", QStringLiteral("Relative Zeile")), 2, 2);
  grid->addWidget(descLine_, 2, 3);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("BtOk"));
  ok_->setEnabled(uplink_ != nullptr);
  buttons->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(this, "LblHint1",
                         QStringLiteral("Bitte überprüfen Sie, ob beim Anklicken eines Areanamens unten in der Liste "
                                        "der korrekte Areaname und die korrekte Areabeschreibung aus der Liste "
                                        "angezeigt werden.")));
  layout->addWidget(Text(this, "LblHint2",
                         QStringLiteral("Falls dies nicht der Fall ist, so stellen sie zunächst die Anfangszeile "
                                        "korrekt ein. Danach stellen sie ein, wieviele Zeilen weiter die Beschreibung "
                                        "steht. Dann stellen Sie die Spalte für den Beschreibungsbeginn ein. ")));
  layout->addWidget(Text(this, "LblHint3",
                         QStringLiteral("Sollte die Liste keine Areabeschreibungen enthalten setzen Sie das Feld für "
                                        "die Anfangsspalte der Beschreibung auf 0. ")));
  layout->addWidget(list_, 1);
  layout->addLayout(grid);
  layout->addWidget(standard_);
  layout->addWidget(buttons);
  resize(700, 520);

  connect(buttons, &QDialogButtonBox::accepted, this, &TCalibrator::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // These signals are connected only after the initial values are set, so setting them triggers no
  // preview.
  connect(list_, &QListWidget::currentRowChanged, this, &TCalibrator::Preview);
  for (QSpinBox* spin : {nameColumn_, descLine_, descColumn_})
    connect(spin, &QSpinBox::valueChanged, this, &TCalibrator::Preview);
  // The first line that FirstListedLine finds with the starting layout is selected, or row 0 when
  // it finds none. The row change triggers Preview through the signal.
  list_->setCurrentRow(static_cast<int>(FirstListedLine(lines_, Layout()).value_or(0)));
  // Preview also runs directly for the case where the row does not change: with no lines, the
  // current row stays -1 and both previews stay empty.
  Preview();
  auto* lang = new TsmlFormLangRes(this, "TCalibrator");
  // The list shows the file's lines, so the language resource leaves it untouched.
  lang->IgnoreControls = {QStringLiteral("LbLines")};
  lang->Apply();
}

// The values follow the order of TAreaListLayout's fields (name column, description column,
// description line), not the order of the spin boxes in the dialog.
TAreaListLayout TCalibrator::Layout() const {
  return {nameColumn_->value(), descColumn_->value(), descLine_->value()};
}

// When no row is chosen (-1), or ParseAreaLine finds nothing in the line, both previews are
// cleared. The row is cast to size_t only when it is not negative.
void TCalibrator::Preview() {
  const int row = list_->currentRow();
  std::optional<TListedArea> found;
  if (row >= 0) found = ParseAreaLine(lines_, static_cast<size_t>(row), Layout());
  name_->setText(found ? QString::fromStdString(found->Name) : QString());
  description_->setText(found ? QString::fromStdU16String(found->Description) : QString());
}

// Without an uplink OK leaves the dialog open. With the box unchecked, the dialog closes with OK
// and stores nothing; the caller can still read Layout().
void TCalibrator::accept() {
  if (!uplink_) return;
  if (standard_->isChecked()) SetRobotLayout(*uplink_, kind_, Layout());
  QDialog::accept();
}
