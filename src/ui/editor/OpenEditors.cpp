/*
 * Keeps a list of the editors it opens in step with their windows. Each editor deletes itself when
 * closed, and its destroyed signal takes it off the list. Its Stored, Sent and SavingEnded signals
 * are passed on as this object's own. Saving and CloseAll read that list.
 */
#include "ui/editor/OpenEditors.h"

#include <algorithm>

#include "ui/editor/MessageEditor.h"

TOpenEditors::TOpenEditors(TEditorContext context, QObject* parent) : QObject(parent), context_(std::move(context)) {}

TOpenEditors::~TOpenEditors() {
  // Each editor is disconnected before it is deleted, so its destroyed handler and forwarded
  // signals no longer reach this object.
  for (TMessageEditor* editor : std::exchange(editors_, {})) {
    editor->disconnect(this);
    delete editor;
  }
}

TMessageEditor* TOpenEditors::Open(TDraft draft) {
  auto* editor = new TMessageEditor(context_, std::move(draft));
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editors_.push_back(editor);
  connect(editor, &QObject::destroyed, this, [this, editor] { std::erase(editors_, editor); });
  connect(editor, &TMessageEditor::Stored, this, &TOpenEditors::Stored);
  connect(editor, &TMessageEditor::Sent, this, &TOpenEditors::Sent);
  connect(editor, &TMessageEditor::SavingEnded, this, &TOpenEditors::SavingEnded);
  editor->ShowEditor();
  return editor;
}

bool TOpenEditors::Saving() const {
  return std::any_of(editors_.begin(), editors_.end(), [](const TMessageEditor* e) { return e->Saving(); });
}

bool TOpenEditors::CloseAll() {
  bool all = true;
  // Walks a copy, because closing an editor deletes it and its destroyed handler erases it from
  // editors_. Editors that are saving are skipped and leave the result true.
  for (TMessageEditor* editor : std::vector<TMessageEditor*>(editors_))
    if (!editor->Saving() && !editor->close()) all = false;
  return all;
}

void TOpenEditors::ApplyAppearance() {
  for (TMessageEditor* editor : editors_) editor->ApplyAppearance();
}
