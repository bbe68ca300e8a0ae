#pragma once
// The editor's find and replace: its own find dialog, made on first use,
// hidden (not destroyed) when closed, destroyed with the editor. Find next
// searches from the caret and asks at the end whether to go on from the
// start; replace replaces a selection that is a match and finds the next;
// replace all changes every match in one pass and one undo step, asks
// nothing and tells how many it changed.
#include <QObject>
#include <functional>
#include <string>

class QPlainTextEdit;
class TSARForm;

class TEditorSearch : public QObject {
  Q_OBJECT
public:
  // `ask` puts a yes/no question to the user.
  TEditorSearch(QPlainTextEdit& text, std::function<bool(const std::u16string&)> ask, QObject* parent);
  ~TEditorSearch() override;

  // "&Suchen..." (replace false) and "&Ersetzen" (replace true).
  void Show(bool replace);
  // "&Weitersuchen": the dialog's search again, or the dialog when there is none yet.
  void FindNext();
  void Replace();
  void ReplaceAll();
  TSARForm* Dialog() const { return dialog_; }

private:
  TSARForm& Form();
  bool AskRestart() const;

  QPlainTextEdit& text_;
  std::function<bool(const std::u16string&)> ask_;
  TSARForm* dialog_ = nullptr;
};
