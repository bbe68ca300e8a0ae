#include "ui/tosser/ExportWindow.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "tosser/ExportTexts.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/ThreadEndGuard.h"

namespace {
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// A counter's text: the number, or "Keine" for none.
QString CountText(int count) { return count == 0 ? Q(ExportText("MSG_NONE")) : QString::number(count); }
}  // namespace

TExportWindow::TExportWindow(QWidget* parent) : QWidget(parent, Qt::Window), exporter_(*this) {
  setObjectName(QStringLiteral("ExportWindow"));
  auto* counters = new QFormLayout;
  auto counter = [this, counters](const char* name, const QString& caption) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    counters->addRow(caption, label);
    return label;
  };
  echoMail_ = counter("EchoMail", QStringLiteral("Echomail:"));
  netMail_ = counter("NetMail", QStringLiteral("Netmail:"));
  crashMail_ = counter("CrashMail", QStringLiteral("Crashmail:"));
  allMail_ = counter("AllMail", QStringLiteral("Gesamt:"));
  report_ = new QListWidget(this);
  report_->setObjectName(QStringLiteral("ResList"));
  abortBtn_ = new QPushButton(QStringLiteral("Schliessen"), this);
  abortBtn_->setObjectName(QStringLiteral("AbortBtn"));
  connect(abortBtn_, &QPushButton::clicked, this, &QWidget::hide);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abortBtn_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(counters);
  layout->addWidget(report_, 1);
  layout->addLayout(buttons);
  resize(520, 380);

  auto* lang = new TsmlFormLangRes(this, "TExportForm");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("EchoMail"), QStringLiteral("NetMail"), QStringLiteral("CrashMail"),
                          QStringLiteral("AllMail"), QStringLiteral("ResList")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
}

// A running export captions the window itself at its next step.
void TExportWindow::Retranslate() {
  if (!running_) setWindowTitle(Q(ExportText("MSG_FormCaption", {ExportText("MSG_Done")})));
  Counters(counters_);
}

TExportWindow::~TExportWindow() {
  exporter_.Abort();
  // The export may wait for this thread (the REPORT area to create): serve it.
  while (exporter_.Running()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  exporter_.Wait();
}

void TExportWindow::StartExport(TExportConfig config, TExportContext context) {
  show();
  if (running_) return;
  auto guard = std::make_shared<TThreadEndGuard>([this] { Post([this] { OnThreadEnded(); }); });
  // The report of the last run goes before the new run's first line.
  report_->clear();
  if (!exporter_.StartExport(std::move(config), std::move(context), [guard](const TExportRun&) {})) return;
  running_ = true;
}

void TExportWindow::OnThreadEnded() {
  // A start refused while this window's export runs.
  if (!running_ || exporter_.Running()) return;
  exporter_.Wait();
  running_ = false;
  emit ExportFinished();
}

void TExportWindow::Post(std::function<void()> call) { calls_.Post(std::move(call)); }

void TExportWindow::SetCaption(const std::u16string& text) {
  Post([this, text = Q(text)] { setWindowTitle(text); });
}

void TExportWindow::AddReportLine(const std::u16string& line) {
  Post([this, line = Q(line)] {
    report_->addItem(line);
    report_->scrollToBottom();
  });
}

void TExportWindow::Counters(const TExportCounters& counters) {
  counters_ = counters;
  echoMail_->setText(CountText(counters.EchoMail));
  netMail_->setText(CountText(counters.NetMail));
  crashMail_->setText(CountText(counters.CrashMail));
  allMail_->setText(CountText(counters.All()));
}

void TExportWindow::ShowCounters(const TExportCounters& counters) {
  Post([this, counters] { Counters(counters); });
}

void TExportWindow::AreaStored(TArea& area) {
  Post([this, area = &area] { emit AreaChanged(area); });
}

void TExportWindow::RunOnOwnerThread(const std::function<void()>& change) { calls_.Run(change); }
