/*
 * Builds the import window and carries every call the import thread makes over to the window's own
 * thread: each TTossView method posts a lambda through calls_, so widgets are only ever touched on
 * the owner thread. StartImport gives the tosser a completion callback that holds a shared guard,
 * whose callback posts OnThreadEnded; that waits for the thread and emits ImportFinished. tossing_
 * and uncounted_ decide what Retranslate may overwrite while a run goes on.
 */
#include "ui/tosser/ImportWindow.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/MsgLangRes.h"
#include "tosser/TossTexts.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/ThreadCalls.h"
#include "ui/common/ThreadEndGuard.h"

namespace {
// The window's texts besides the import's own (TossText), in the same section.
const TMsgText Texts[] = {
    {"MSG_BtnOK", u"OK"},
};
// Only the OK button of ShowInfo's message box is taken from here.
const TsmlMsgLangRes Messages("TImportWindow", Texts);

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The object name lets the language resource list the label in IgnoreControls, so a language
// change never overwrites a shown count.
QLabel* Value(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}
}  // namespace

// The window is its own tosser's view; tosser_ is declared after calls_, so it is built after it
// and destroyed before it.
TImportWindow::TImportWindow(QWidget* parent) : QWidget(parent, Qt::Window), tosser_(*this) {
  setObjectName(QStringLiteral("ImportWindow"));
  cntPkts_ = Value(this, "CntPkts");
  tossed_ = Value(this, "Tossed");
  written_ = Value(this, "Written");
  tossTime_ = Value(this, "TossTime");
  auto* counters = new QFormLayout;
  counters->addRow(QStringLiteral("Pakete:"), cntPkts_);
  counters->addRow(QStringLiteral("Gelesen:"), tossed_);
  counters->addRow(QStringLiteral("Gespeichert:"), written_);
  counters->addRow(QStringLiteral("Zeit:"), tossTime_);
  report_ = new QListWidget(this);
  report_->setObjectName(QStringLiteral("Report"));
  toSysop_ = new QListWidget(this);
  toSysop_->setObjectName(QStringLiteral("ToSysop"));
  abortBtn_ = new QPushButton(QStringLiteral("Abbrechen"), this);
  abortBtn_->setObjectName(QStringLiteral("AbortBtn"));
  closeBtn_ = new QPushButton(QStringLiteral("Schließen"), this);
  closeBtn_->setObjectName(QStringLiteral("CloseBtn"));
  // Hidden until TossStarted shows it, and hidden again by TossFinished.
  abortBtn_->hide();
  connect(abortBtn_, &QPushButton::clicked, this, [this] { tosser_.Abort(); });
  connect(closeBtn_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abortBtn_);
  buttons->addWidget(closeBtn_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(counters);
  layout->addWidget(report_, 3);
  layout->addWidget(toSysop_, 1);
  layout->addLayout(buttons);
  resize(560, 420);

  auto* lang = new TsmlFormLangRes(this, "TImportWindow");
  // The caption is set by Retranslate or by the run, and the counters and lists hold run output,
  // so the resource leaves them alone.
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("CntPkts"), QStringLiteral("Tossed"), QStringLiteral("Written"),
                          QStringLiteral("TossTime"), QStringLiteral("Report"), QStringLiteral("ToSysop")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
}

// While a run goes on, its next step captions the window in the new
// language; the counters stay "Keine" until the run counts.
void TImportWindow::Retranslate() {
  if (!tossing_) setWindowTitle(Q(TossText("MSG_CaptionPrefix", {TossText("MSG_Done")})));
  if (uncounted_) {
    const QString none = Q(TossText("MSG_NONE"));
    for (QLabel* label : {tossed_, written_, cntPkts_}) label->setText(none);
  }
}

TImportWindow::~TImportWindow() {
  // Abort first, so that the event loop below ends once the import notices it.
  tosser_.Abort();
  // The import may wait for this thread (an area to create): serve it.
  while (tosser_.Running()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  tosser_.Wait();
}

void TImportWindow::StartImport(TTossConfig config, TTossContext context) {
  // The callback does nothing itself; it only keeps the guard alive, and the guard's callback
  // posts OnThreadEnded.
  auto guard = std::make_shared<TThreadEndGuard>([this] { Post([this] { OnThreadEnded(); }); });
  // When the tosser refuses the start, running_ stays as it was and the window is not shown.
  if (!tosser_.StartImport(std::move(config), std::move(context), [guard](const TTossRun&) {})) return;
  running_ = true;
  show();
}

void TImportWindow::OnThreadEnded() {
  // A start refused while this window's import runs.
  if (!running_ || tosser_.Running()) return;
  // Running() is already false here, so this only joins the finished thread.
  tosser_.Wait();
  running_ = false;
  emit ImportFinished();
}

void TImportWindow::Post(std::function<void()> call) { calls_.Post(std::move(call)); }

void TImportWindow::TossStarted() {
  Post([this] {
    // Zeroed so that LastToSysop reads 0 for the whole run; only TossFinished sets it again.
    lastToSysop_ = 0;
    report_->clear();
    toSysop_->clear();
    closeBtn_->hide();
    abortBtn_->show();
    tossTime_->clear();
    tossing_ = true;
    // Set before Retranslate so that the counters show "Keine" at once, while the set tossing_
    // leaves the caption to SetCaption.
    uncounted_ = true;
    Retranslate();
    show();
  });
}

void TImportWindow::SetCaption(const std::u16string& text) {
  Post([this, text = Q(text)] { setWindowTitle(text); });
}

void TImportWindow::AddReportLine(const std::u16string& line) {
  Post([this, line = Q(line)] {
    report_->addItem(line);
    report_->scrollToBottom();
  });
}

void TImportWindow::AddToSysopLine(const std::u16string& line) {
  Post([this, line = Q(line)] { toSysop_->addItem(line); });
}

// Runs only on the owner thread, through ShowCounters or TossFinished; the first count clears
// uncounted_, so later language changes keep the numbers.
void TImportWindow::Counters(const TTossCounters& counters) {
  uncounted_ = false;
  cntPkts_->setText(QString::number(counters.Packets));
  tossed_->setText(QString::number(counters.Read));
  written_->setText(QString::number(counters.Written));
  tossTime_->setText(QString::fromStdString(counters.Elapsed));
}

void TImportWindow::ShowCounters(const TTossCounters& counters) {
  // The counters are captured by value, so the thread may go on changing its own copy.
  Post([this, counters] { Counters(counters); });
}

void TImportWindow::AreaStored(TArea& area) {
  Post([this, area = &area] { emit AreaChanged(area); });
}

void TImportWindow::ShowInfo(const std::u16string& title, const std::u16string& text) {
  Post([this, title = Q(title), text = Q(text)] {
    // exec runs a nested event loop on the owner thread, so posted calls keep being served while
    // the box is open.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, this);
    box.addButton(Q(Messages.Msg("MSG_BtnOK")), QMessageBox::AcceptRole);
    box.exec();
  });
}

void TImportWindow::TossFinished(const TTossCounters& counters) {
  Post([this, counters] {
    Counters(counters);
    // Only a run that reaches TossFinished sets this; one that ends earlier leaves 0.
    lastToSysop_ = counters.ToSysop;
    tossing_ = false;
    abortBtn_->hide();
    closeBtn_->show();
  });
}

// Unlike Post, the import thread waits here until the change has run; the destructor's event loop
// keeps serving it.
void TImportWindow::RunOnOwnerThread(const std::function<void()>& change) { calls_.Run(change); }
