#pragma once
// Every window of the program, open at once over a fresh profile, for the
// checks of the language files. A window that lands joins the list here.
#include <QWidget>
#include <memory>
#include <vector>

#include "TempDir.h"

class TSettingsModel;
class TCharsetRegistry;
struct TEditorContext;

class TWindowCatalog {
public:
  TWindowCatalog();
  ~TWindowCatalog();
  // The top-level windows; embedded pages and child windows are found in them.
  const std::vector<QWidget*>& Windows() const { return windows_; }

private:
  TTempDir dir_;
  std::unique_ptr<TSettingsModel> model_;
  std::unique_ptr<TCharsetRegistry> charsets_;
  std::unique_ptr<TEditorContext> editorContext_;
  std::vector<QWidget*> windows_;
};
