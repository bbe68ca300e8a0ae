#include "ui/msgbase/CopyMails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/ThreadCalls.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Move", u"Verschiebe %d Nachrichten"},
    {"MSG_Copy", u"Kopiere %d Nachrichten"},
    {"MSG_MoveConfirm", u"Sollen diese %d Nachrichten wirklich vom Ordner %s in den Ordner %s verschoben werden?"},
    {"MSG_CopyConfirm", u"Sollen diese %d Nachrichten wirklich vom Ordner %s in den Ordner %s kopiert werden?"},
    {"MSG_Locked",
     u"Auf die Area %s kann momentan nicht zugegriffen werden, da sie von einem anderen Prozess benutzt wird!"},
    {"MSG_Unreadable", u"Die Area %s kann nicht gelesen werden"},
    {"MSG_StoreFailed", u"Die Nachrichten konnten nicht in die Area %s geschrieben werden; es wurde nichts verschoben"},
    {"MSG_Progress", u"Verarbeite Nachricht %d"},
};
const TsmlMsgLangRes Messages("TCopyMails", Texts);

std::u16string Name(const TArea& area) { return TAreaList::ListName(area.Name()); }
}  // namespace

bool TCopyMails::CopyOrMove(TArea& source, TArea& target, std::vector<int> indexes, bool move, QWidget* parent) {
  TCopyMails dialog(source, target, std::move(indexes), move, parent);
  return dialog.exec() == QDialog::Accepted;
}

TCopyMails::TCopyMails(TArea& source, TArea& target, std::vector<int> indexes, bool move, QWidget* parent)
    : QDialog(parent),
      source_(source),
      target_(target),
      indexes_(std::move(indexes)),
      move_(move),
      calls_(new TThreadCalls(this)) {
  setObjectName(QStringLiteral("CopyMails"));
  pages_ = new QStackedWidget(this);
  auto* question = new QLabel(pages_);
  question->setObjectName(QStringLiteral("Question"));
  question->setWordWrap(true);
  auto* panel = new QWidget(pages_);
  running_ = new QLabel(panel);
  running_->setObjectName(QStringLiteral("Running"));
  progress_ = new QProgressBar(panel);
  progress_->setObjectName(QStringLiteral("Progress"));
  progress_->setRange(0, static_cast<int>(indexes_.size()));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(running_);
  panelLayout->addWidget(progress_);
  pages_->addWidget(question);
  pages_->addWidget(panel);

  ok_ = new QPushButton(QStringLiteral("&Ok"), this);
  ok_->setObjectName(QStringLiteral("OkBtn"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("&Abbrechen"), this);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  connect(ok_, &QPushButton::clicked, this, &TCopyMails::StartTransfer);
  connect(cancel_, &QPushButton::clicked, this, &TCopyMails::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buttons);

  auto* lang = new TsmlFormLangRes(this, "TCopyMails");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("Question"), QStringLiteral("Running")};
  lang->Retranslate = [this, question] {
    const std::u16string count = NumberText(static_cast<long long>(indexes_.size()));
    setWindowTitle(Text(move_ ? "MSG_Move" : "MSG_Copy", {count}));
    question->setText(Text(move_ ? "MSG_MoveConfirm" : "MSG_CopyConfirm", {count, Name(source_), Name(target_)}));
  };
  lang->Apply();
}

TCopyMails::~TCopyMails() {
  stop_.request_stop();
  if (worker_.joinable()) worker_.join();
}

QString TCopyMails::Text(std::string_view key, const std::vector<std::u16string>& args) const {
  return QString::fromStdU16String(Messages.Format(key, args));
}

void TCopyMails::StartTransfer() {
  pages_->setCurrentIndex(1);
  ok_->setEnabled(false);
  cancel_->setDefault(true);
  running_->setText(Text("MSG_Progress", {u"0"}));
  progress_->setValue(0);
  stop_ = std::stop_source();
  worker_ = std::jthread([this, stop = stop_.get_token()] {
    TTransferOutcome outcome{TTransferResult::StoreFailed, 0};
    try {
      outcome = TransferMessages(source_, target_, indexes_, move_, stop, [this](int done) {
        calls_->Post([this, done] {
          running_->setText(Text("MSG_Progress", {NumberText(done)}));
          progress_->setValue(done);
        });
      });
    } catch (...) {
      LogError("Copying messages: " + CurrentExceptionText());
    }
    calls_->Post([this, outcome] { Finished(outcome); });
  });
}

void TCopyMails::Finished(TTransferOutcome outcome) {
  worker_.join();
  outcome_ = outcome;
  const std::pair<TTransferResult, std::pair<std::string_view, const TArea*>> problems[] = {
      {TTransferResult::SourceLocked, {"MSG_Locked", &source_}},
      {TTransferResult::TargetLocked, {"MSG_Locked", &target_}},
      {TTransferResult::SourceUnreadable, {"MSG_Unreadable", &source_}},
      {TTransferResult::StoreFailed, {"MSG_StoreFailed", &target_}}};
  for (const auto& [result, text] : problems) {
    if (result != outcome.Result) continue;
    // The question comes back; the user may try again.
    pages_->setCurrentIndex(0);
    ok_->setEnabled(true);
    ok_->setDefault(true);
    const QString message = Text(text.first, {Name(*text.second)});
    emit Informing(message);
    QMessageBox::information(this, windowTitle(), message);
    return;
  }
  emit AreasChanged(&source_, &target_);
  if (outcome.Result == TTransferResult::Done)
    accept();
  else
    QDialog::reject();
}

void TCopyMails::reject() {
  if (worker_.joinable())
    stop_.request_stop();
  else
    QDialog::reject();
}
