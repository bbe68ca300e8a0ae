/*
 * Keeps the tray icon in step with the main window. Menu actions call into the window, and the
 * import and mailer windows' signals raise notifications. A timer refreshes the unread tool tip,
 * and an event filter on the window decides whether a close hides it or ends the run. Menu texts
 * are set each time the menu opens, so they follow the current language.
 */
#include "app/desktop/TrayIcon.h"

#include <QApplication>
#include <QCloseEvent>

#include "app/SessionConsole.h"
#include "core/MsgLangRes.h"
#include "core/Settings.h"
#include "msgbase/storage/AreaList.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/main/MessageListWindow.h"
#include "ui/tosser/ImportWindow.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_ToolTip", u"Harbinet: %s ungelesene Nachrichten, %s an Sie"},
    {"MSG_ToolTipNoMail", u"Harbinet: keine ungelesenen Nachrichten"},
    {"MSG_Show", u"&Anzeigen"},
    {"MSG_Poll", u"&Pollen"},
    {"MSG_CloseToTray", u"Beim Schließen in den &Infobereich"},
    {"MSG_Quit", u"&Beenden"},
    {"MSG_PersonalMailTitle", u"Neue Mail an Sie"},
    {"MSG_PersonalMail", u"Der Import brachte %s Nachrichten an Sie."},
    {"MSG_PersonalMail_One", u"Der Import brachte eine Nachricht an Sie."},
    {"MSG_PollFailedTitle", u"Poll fehlgeschlagen"},
};
const TsmlMsgLangRes Messages("TTrayIcon", Texts);

// Looks up a message by name as Qt text.
QString Text(std::string_view name) { return QString::fromStdU16String(Messages.Msg(name)); }

// How often the tool tip follows the unread counts, which reading, tossing
// and maintenance change.
constexpr int RefreshMilliseconds = 2000;
// How long a notification stays, where the desktop lets the program choose.
constexpr int NotificationMilliseconds = 10000;
}  // namespace

TTrayIcon::TTrayIcon(TMessageListWindow& window, const TAreaList& areas, TSettings& settings,
                     TTrayCheck trayAvailable)
    : window_(window), areas_(areas), settings_(settings), trayAvailable_(trayAvailable) {
  // The actions start without text; RefreshMenu fills them below and again before each showing.
  show_ = menu_.addAction(QString(), this, &TTrayIcon::ShowWindow);
  poll_ = menu_.addAction(QString(), &window_, [this] { window_.PollMailbox(0); });
  closeToTray_ = menu_.addAction(QString());
  closeToTray_->setCheckable(true);
  connect(closeToTray_, &QAction::toggled, this, [this](bool on) { settings_.CloseToTray = on; });
  menu_.addSeparator();
  // A programmatic close: it ends the run whatever "close to tray" says.
  quit_ = menu_.addAction(QString(), &window_, &QWidget::close);
  connect(&menu_, &QMenu::aboutToShow, this, &TTrayIcon::RefreshMenu);
  tray_.setIcon(QApplication::windowIcon());
  tray_.setContextMenu(&menu_);
  connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) ShowWindow();
  });

  // After each import, tells of mail to the sysop and recounts the tool tip at once instead of
  // waiting for the timer.
  connect(window_.ImportWindow(), &TImportWindow::ImportFinished, this, [this] {
    NotifyPersonalMail(window_.ImportWindow()->LastToSysop());
    RefreshToolTip();
  });
  TMailerWindow* mailer = window_.MailerWindow();
  connect(mailer, &TMailerWindow::SessionFinished, this, [this, mailer] {
    // A session the user hung up himself is no failure to tell him about.
    if (mailer->LastOutcome().End != TPollEnd::Stopped)
      NotifyPollFailed(QString::fromStdString(PollFailureText(mailer->LastTarget(), mailer->LastOutcome())));
  });
  window_.installEventFilter(this);

  RefreshMenu();
  RefreshToolTip();
  connect(&refresh_, &QTimer::timeout, this, &TTrayIcon::RefreshToolTip);
  refresh_.start(RefreshMilliseconds);
  // Without a tray the icon stays hidden, while the menu, tool tip and last notification are still
  // kept.
  if (trayAvailable_()) tray_.show();
}

QMenu& TTrayIcon::Menu() {
  RefreshMenu();
  return menu_;
}

void TTrayIcon::RefreshMenu() {
  show_->setText(Text("MSG_Show"));
  poll_->setText(Text("MSG_Poll"));
  // Poll follows the main window's own poll command, so it is enabled exactly when that one is.
  poll_->setEnabled(window_.Action(TMainCommand::AcPoll)->isEnabled());
  closeToTray_->setText(Text("MSG_CloseToTray"));
  closeToTray_->setChecked(settings_.CloseToTray);
  quit_->setText(Text("MSG_Quit"));
}

// Sums over all areas in 64-bit counts; e.g. areas with 3 and 4 unread give "7" in the tool tip,
// and a total of 0 shows the no-mail text.
void TTrayIcon::RefreshToolTip() {
  long long unread = 0, toUser = 0;
  for (int i = 0; i < areas_.Count(); ++i) {
    const TAreaCounters counters = areas_.Item(i)->Counters();
    unread += counters.UnreadCount;
    toUser += counters.UnreadToUserCount;
  }
  const std::u16string text = unread == 0 ? Messages.Msg("MSG_ToolTipNoMail")
                                          : Messages.Format("MSG_ToolTip", {NumberText(unread), NumberText(toUser)});
  tray_.setToolTip(QString::fromStdU16String(text));
}

// A count of zero or less shows nothing.
void TTrayIcon::NotifyPersonalMail(int count) {
  if (count > 0)
    Notify(Text("MSG_PersonalMailTitle"), QString::fromStdU16String(Messages.Count("MSG_PersonalMail", count)));
}

void TTrayIcon::NotifyPollFailed(const QString& reason) {
  if (!reason.isEmpty()) Notify(Text("MSG_PollFailedTitle"), reason);
}

// The notification is remembered even when nothing can be shown.
void TTrayIcon::Notify(const QString& title, const QString& text) {
  last_ = TTrayNotification{title, text};
  if (tray_.isVisible()) tray_.showMessage(title, text, QApplication::windowIcon(), NotificationMilliseconds);
}

void TTrayIcon::ShowWindow() {
  window_.showNormal();
  window_.raise();
  window_.activateWindow();
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  // forwarding_ lets the close that this filter sends on to the window pass straight through
  // instead of being filtered again.
  if (watched != &window_ || event->type() != QEvent::Close || forwarding_) return QObject::eventFilter(watched, event);
  // Only the window frame's close is spontaneous; the program's own closes
  // must end the run.
  if (event->spontaneous() && settings_.CloseToTray && trayAvailable_()) {
    window_.hide();
    event->ignore();
    return true;
  }
  // The close of a hidden window ends no event loop by itself: the window
  // decides (open editors, running work), and when it closes, the run ends.
  if (!event->spontaneous() && window_.isHidden()) {
    forwarding_ = true;
    QCoreApplication::sendEvent(&window_, event);
    forwarding_ = false;
    // The run ends only when the window accepted the close; a refused close leaves it hidden.
    if (event->isAccepted()) QCoreApplication::quit();
    return true;
  }
  // Any other close, such as a frame close of a shown window without close-to-tray, goes on to the
  // window normally.
  return false;
}
