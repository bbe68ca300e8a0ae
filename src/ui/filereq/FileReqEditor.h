#pragma once
// The file request editor ("FileReqEditor"): a remote system's file list
// (or a message's text) with the file areas found in it, and the request
// being composed: lines picked by double-clicking list lines, typed, or one
// of the magic names. Saving writes the request into the outbound for the
// system's address (a point's into its own place); saving an empty request
// removes the waiting one. One editor lives for the program run; closing
// hides it.
//
// The editor works on its own copy of the chosen mailbox. Messages and
// questions go through the user notifier.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filereq/FileListAreas.h"
#include "mailer/MailBox.h"

class QLabel;
class QMenuBar;
class QLineEdit;
class QListView;
class QListWidget;
class TFileListModel;
class TSARForm;
class TMBList;
class TSettings;

class TFileReqEditor : public QWidget {
  Q_OBJECT
public:
  struct TContext {
    TMBList& Mailboxes;
    const TSettings& Settings;               // Outbound, Zone, FLANSI, the file list font
    std::function<void()> OutboundChanged;  // the main window's outbound view follows
  };
  explicit TFileReqEditor(TContext context, QWidget* parent = nullptr);
  ~TFileReqEditor() override;

  // "Request ...": the mailbox chooser; the chosen mailbox becomes the
  // target with its file list and waiting request. False when none was chosen.
  bool NewRequest();
  // "&Zielsystem ändern": the mailbox chooser; the chosen mailbox becomes
  // the target while the list and the request lines stay.
  bool ChangeTarget();
  // The target with its file list and waiting request.
  void SetMailBox(const TMailBox& box);
  // A node found in the nodelist: its mailbox when one has its address,
  // else the node itself, with no list.
  void RequestFromNode(TFidoAddr address, const std::u16string& name, const std::u16string& sysop);
  // "Dateien aus Nachricht anfordern": the sender's system as target, the
  // message's text (in its character set) as the list, the waiting request.
  void RequestFromMessage(TFidoAddr address, const std::u16string& name, const std::u16string& sysop,
                          std::string text, uint8_t charset);
  // Loads `path` as the file list; its areas are looked for.
  void LoadFileList(const QString& path);
  void AddRequestLine(const QString& line);
  QStringList RequestLines() const;
  // Writes the request and says what was done; false when it failed.
  bool SaveRequest();
  // "Wiederherst.": the saved copy becomes the request again.
  void RecoverRequest();
  // Finds `text` from the line after the selected one; at the end, asks
  // whether to go on from the first line.
  void Search(const QString& text, bool matchCase);
  // "Areaerkennung kalibrieren" for the selected line: the calibration
  // dialog; its result is the target's (and, when asked, every mailbox's
  // of the same name and address) and the areas are looked for again.
  void CalibrateAreas();
  // "Eigenschaften": the properties window of the target's mailbox in the
  // list; false when the target is no configured mailbox.
  bool ShowProperties();
  // The line shown as selected, and selecting one (the area list follows).
  void SelectLine(int line);

  const TFileListModel& ListModel() const { return *model_; }
  const std::vector<TListArea>& Areas() const { return areas_; }
  const TMailBox& MailBox() const { return box_; }
  int SelectedLine() const;

private:
  void BuildWidgets();
  void ShowList(TFileList list, const QString& name, uint8_t charset);
  void LoadWaitingRequest();
  void ScanAreas();
  void Retranslate();
  void RequestChanged();
  void ShowAreas();
  void BuildMenus();
  void AskSearch();
  void AskFileList();
  void ClearRequest();
  const TMailBox* ChooseMailBox();
  // The configured mailboxes of the target's name and address, in list order.
  std::vector<TMailBox*> SameSystem() const;

  TContext context_;
  TMailBox box_;
  QString fileName_;
  QString lastSearch_;
  bool lastMatchCase_ = false;
  std::vector<TListArea> areas_;
  TFileListModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QListWidget* areaList_ = nullptr;
  QListWidget* request_ = nullptr;
  QLabel* areaHeader_ = nullptr;
  QLabel* requestHeader_ = nullptr;
  QLineEdit* newName_ = nullptr;
  QMenuBar* menus_ = nullptr;
  TSARForm* searchForm_ = nullptr;
};
