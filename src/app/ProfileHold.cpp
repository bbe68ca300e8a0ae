#include "app/ProfileHold.h"

#include <ostream>

#include "app/ConsoleText.h"
#include "app/ProfileLock.h"
#include "app/ScanCommand.h"
#include "app/SettingsModel.h"
#include "core/DataLock.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_ProfileBusy", u"Das Profil %s ist in Benutzung: %s hält es; der Anruf wird nicht angenommen"},
    {"MSG_CannotLockProfile", u"Das Profil kann nicht gesperrt werden: %s"},
};
const TsmlMsgLangRes Messages("TProfileHold", Texts);
}  // namespace

TProfileHold::TProfileHold(TProfile profile, std::chrono::milliseconds wait, std::ostream& out, std::ostream& err)
    : profile_(std::move(profile)), wait_(wait), out_(out), err_(err) {}

TProfileHold::~TProfileHold() {
  std::lock_guard lock(mutex_);
  if (model_) Drop();
}

bool TProfileHold::Enter(const std::string& caller, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (sessions_ == 0 && !Take(stop, SessionHolder(caller))) return false;
  ++sessions_;
  return true;
}

void TProfileHold::Leave() {
  std::lock_guard lock(mutex_);
  if (--sessions_ == 0) Drop();
}

bool TProfileHold::Use(const std::function<void(TSettingsModel&)>& work, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  const bool borrowed = sessions_ == 0;
  if (borrowed && !Take(stop, {})) return false;
  try {
    work(*model_);
  } catch (...) {
    if (borrowed) Drop();
    throw;
  }
  if (borrowed) Drop();
  return true;
}

bool TProfileHold::Take(std::stop_token stop, const std::string& session) {
  const bool scan = !session.empty();
  switch (TakeProfile(lock_, profile_, wait_, stop, scan ? session : CommandHolder("answer"), err_)) {
    case TInstanceLock::TResult::Acquired: break;
    case TInstanceLock::TResult::AlreadyRunning:
      ErrorLine(err_, ConsoleText(Messages, "MSG_ProfileBusy", {profile_.ConfigDir.string(), ProfileHolderText(profile_)}));
      return false;
    case TInstanceLock::TResult::Failed:
      ErrorLine(err_, ConsoleText(Messages, "MSG_CannotLockProfile", {lock_.ErrorText()}));
      return false;
  }
  bool loaded = false;
  try {
    model_ = std::make_unique<TSettingsModel>(profile_);
    model_->LoadSettings();
    loaded = true;
  } catch (const EDataInUse& e) {
    ErrorLine(err_, Utf16ToUtf8(DataInUseText(e)));
  } catch (const std::exception& e) {
    ErrorLine(err_, e.what());
  }
  if (!loaded) {
    model_.reset();
    lock_.Release();
    return false;
  }
  if (!scan) return true;
  try {
    RunScanCommand(*model_, out_, err_);
  } catch (const std::exception& e) {
    // What stayed unsent waits for the next session; this one goes on.
    ErrorLine(err_, e.what());
  }
  return true;
}

void TProfileHold::Drop() {
  try {
    model_->SaveSettings();
  } catch (const std::exception& e) {
    ErrorLine(err_, e.what());
  }
  model_.reset();
  lock_.Release();
}
