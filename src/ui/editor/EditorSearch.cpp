#include "ui/editor/EditorSearch.h"

#include <QPlainTextEdit>

#include "core/MsgLangRes.h"
#include "ui/common/SARForm.h"
#include "ui/common/TextSearch.h"

TEditorSearch::TEditorSearch(QPlainTextEdit& text, std::function<bool(const std::u16string&)> ask, QObject* parent)
    : QObject(parent), text_(text), ask_(std::move(ask)) {}

TEditorSearch::~TEditorSearch() { delete dialog_; }

TSARForm& TEditorSearch::Form() {
  if (!dialog_) {
    dialog_ = new TSARForm(text_.window());
    dialog_->OnFindNext = [this] { FindNext(); };
    dialog_->OnReplace = [this] { Replace(); };
    dialog_->OnReplaceAll = [this] { ReplaceAll(); };
  }
  return *dialog_;
}

void TEditorSearch::Show(bool replace) {
  TSARForm& form = Form();
  form.SetMode(replace ? TSARForm::TMode::Replace : TSARForm::TMode::Search);
  if (text_.textCursor().hasSelection()) form.SetSearchText(text_.textCursor().selectedText());
  form.show();
  form.raise();
  form.activateWindow();
}

bool TEditorSearch::AskRestart() const { return ask_(TSARForm::Msg("Msg_SearchEnd").toStdU16String()); }

void TEditorSearch::FindNext() {
  if (!dialog_ || dialog_->SearchText().isEmpty()) {
    Show(false);
    return;
  }
  FindNextIn(TTextTarget::Of(&text_), dialog_->SearchText(), dialog_->Options(), [this] { return AskRestart(); });
}

void TEditorSearch::Replace() {
  TSARForm& form = Form();
  ReplaceIn(TTextTarget::Of(&text_), form.SearchText(), form.ReplaceText(), form.Options(),
            [this] { return AskRestart(); });
}

void TEditorSearch::ReplaceAll() {
  TSARForm& form = Form();
  const size_t count = ReplaceAllIn(TTextTarget::Of(&text_), form.SearchText(), form.ReplaceText(), form.Options());
  form.SetNote(TSARForm::Msg("Msg_Replaced", {NumberText(static_cast<long long>(count))}));
}
