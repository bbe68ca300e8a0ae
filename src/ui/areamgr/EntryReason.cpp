/*
 * Holds the messages that every input check shares and turns each check result into its text:
 * empty for a right value, otherwise the message composed in the current language. A TEntryReason
 * label re-runs its reason function on every textChanged of its edit. WatchAddress also rewrites
 * an address into its full form when the field is left, and RefreshEntryReasons recomposes every
 * label of a window after a language change.
 */
#include "ui/areamgr/EntryReason.h"

#include <QLineEdit>

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {

const TMsgText Texts[] = {
    {"MSG_AddressUnreadable", u"Keine Adresse der Form Zone:Netz/Node.Point"},
    {"MSG_AddressZoneNetZero", u"Zone und Netz dürfen nicht 0 sein"},
    {"MSG_AddressNotFullForm", u"Wird beim Verlassen des Feldes zu %s"},
    {"MSG_HostInvalid", u"Kein Hostname und keine IP-Adresse"},
    {"MSG_PortInvalid", u"Der Port muss eine Zahl von 1 bis 65535 sein"},
    {"MSG_NameEmpty", u"Bitte einen Namen eingeben"},
    {"MSG_AreaNameControl", u"Der Name enthält Steuerzeichen"},
    {"MSG_AreaNameTooLong", u"Der Name ist länger als 255 Zeichen"},
    {"MSG_AreaNameNotStorable", u"Der Name enthält Zeichen, die eine Area nicht speichern kann"},
    {"MSG_AreaNameSeparator", u"Dieser Name ist Trennlinien vorbehalten"},
};
const TsmlMsgLangRes Messages("TEntryReason", Texts);

// Composes the named message anew on each call, so it follows the current language; args fill the
// message's %s in order.
QString Msg(std::string_view name, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(name, args));
}

}  // namespace

TEntryReason::TEntryReason(QLineEdit* edit, std::function<QString(const QString&)> reason, QWidget* parent)
    : QLabel(parent), edit_(edit), reason_(std::move(reason)) {
  setStyleSheet(QStringLiteral("color: #b00000"));
  setWordWrap(true);
  connect(edit_, &QLineEdit::textChanged, this, &TEntryReason::Refresh);
  // Refreshing once here makes the label right for the edit's starting text, before any change
  // arrives.
  Refresh();
}

void TEntryReason::Refresh() { setText(reason_(edit_->text())); }

QString AddressReason(const TAddressCheck& check) {
  switch (check.Result) {
  case TAddressEntry::Valid: return {};
  case TAddressEntry::Unreadable: return Msg("MSG_AddressUnreadable");
  case TAddressEntry::ZoneOrNetZero: return Msg("MSG_AddressZoneNetZero");
  // The message names the form the field will take, for example "Wird beim Verlassen des Feldes zu
  // 2:123/456".
  case TAddressEntry::NotFullForm: return Msg("MSG_AddressNotFullForm", {Utf8ToUtf16(check.FullText)});
  }
  return {};
}

QString HostReason(const THostCheck& check) {
  switch (check.Result) {
  // An empty host gives no text here, just like a valid one.
  case THostEntry::Empty:
  case THostEntry::Valid: return {};
  case THostEntry::BadHost: return Msg("MSG_HostInvalid");
  // A bad port reuses the port's own message, so both fields say the same thing.
  case THostEntry::BadPort: return PortReason(false);
  }
  return {};
}

QString PortReason(bool valid) { return valid ? QString() : Msg("MSG_PortInvalid"); }

QString AreaNameReason(TAreaNameFault fault) {
  switch (fault) {
  case TAreaNameFault::None: return {};
  case TAreaNameFault::Empty: return Msg("MSG_NameEmpty");
  case TAreaNameFault::ControlCharacter: return Msg("MSG_AreaNameControl");
  case TAreaNameFault::TooLong: return Msg("MSG_AreaNameTooLong");
  case TAreaNameFault::NotStorable: return Msg("MSG_AreaNameNotStorable");
  case TAreaNameFault::SeparatorName: return Msg("MSG_AreaNameSeparator");
  }
  return {};
}

// Whitespace alone counts as empty, so "  " gives the message.
QString NameReason(const QString& name) { return name.trimmed().isEmpty() ? Msg("MSG_NameEmpty") : QString(); }

TEntryReason* WatchAddress(QLineEdit* edit, QWidget* parent, TEmptyAddress empty) {
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
    const TAddressCheck check = CheckAddressEntry(edit->text().toStdString());
    const QString full = QString::fromStdString(check.FullText);
    // The text is rewritten only when it differs, so leaving a field that already holds the full
    // form emits nothing. setText emits only textChanged (which refreshes the label), so
    // textEdited is emitted by hand for listeners of typed changes.
    if (check.Result == TAddressEntry::NotFullForm && edit->text() != full) {
      edit->setText(full);
      emit edit->textEdited(full);
    }
  });
  return new TEntryReason(
      edit,
      [empty](const QString& text) {
        // Only an exactly empty text is silent with Quiet; a text of spaces still goes through the
        // check.
        if (text.isEmpty() && empty == TEmptyAddress::Quiet) return QString();
        return AddressReason(CheckAddressEntry(text.toStdString()));
      },
      parent);
}

// findChildren searches recursively, so reason labels in nested widgets are refreshed too.
void RefreshEntryReasons(QWidget* window) {
  for (TEntryReason* reason : window->findChildren<TEntryReason*>()) reason->Refresh();
}
