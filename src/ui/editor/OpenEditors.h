#pragma once
// The message editors open in a run: made here, each a window of its own,
// listed while open. The owner (the main window) learns of every area a
// save stored into and when saving ends, and asks whether saving goes on
// (areas a running save stores into must stay in the area list).
#include <QObject>
#include <vector>

#include "msgbase/compose/Draft.h"
#include "msgbase/storage/Area.h"
#include "ui/editor/EditorContext.h"

class TMessageEditor;

class TOpenEditors : public QObject {
  Q_OBJECT
public:
  TOpenEditors(TEditorContext context, QObject* parent);
  // Frees the editors still open, without asking.
  ~TOpenEditors() override;

  // A new editor showing `draft`, in front.
  TMessageEditor* Open(TDraft draft);
  const std::vector<TMessageEditor*>& Editors() const { return editors_; }
  bool Saving() const;
  // Closes every editor that is not saving; each asks about its changes.
  // False when one stays open.
  bool CloseAll();
  void SetNotifier(TUserNotifier* notifier) { context_.Notifier = notifier; }
  void SetNodelistReader(TNodelistLookup* reader) { context_.Nodelist = reader; }
  void SetContacts(const TGroup* book) { context_.Contacts = book; }
  // The editor colours and font of the settings, in every editor.
  void ApplyAppearance();

signals:
  void Stored(TArea* area);
  // A message is stored as unsent mail; `note` says where.
  void Sent(const QString& note);
  void SavingEnded();

private:
  TEditorContext context_;
  std::vector<TMessageEditor*> editors_;
};
