#pragma once
// The main window's commands that start a message: new message, new message
// to the areas chosen in the folder tree, reply, reply by netmail, comment,
// forward, change and new message to a contact. Each gives the draft an editor is to show, or the
// reason there is none.
#include <QString>
#include <optional>
#include <vector>

#include "msgbase/compose/Compose.h"
#include "ui/main/MainCommands.h"

class TArea;
class TMail;
struct TFriend;

struct TComposeRequest {
  TMainCommand Command;
  const TArea* Area = nullptr;  // the area shown
  const TMail* Mail = nullptr;  // the message shown, or none
  int Index = -1;               // its index in Area
  std::vector<TQuoteParagraph> Shown;        // what the reading pane shows of it, or of its selection
  std::vector<TArea*> SelectedAreas;         // the folder tree's choice
  const TFriend* Contact = nullptr;          // the contacts view's choice
};

struct TComposeOutcome {
  std::optional<TDraft> Draft;
  QString Refusal;  // in the current language; empty when nothing is to be said
};

TComposeOutcome ComposeFor(const TComposeRequest& request, const TComposeContext& context);
