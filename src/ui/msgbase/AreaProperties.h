#pragma once
// The properties window of one area, or of the area prototype (modeless, at
// most one per area; closing frees it). Pages by area type:
// - "Allgemeines": the default character set, the display mask ("Ändern
//   ..." opens its editor); the uplink for echomail;
// - "Neue Mails" (echomail, netmail, prototype): the conversions of new
//   messages, the text group, and the origin choice (echomail, prototype);
// - "Aufräumen": maintenance switches and limits, and the maintenance mask
//   (" Löschfilter ", "Ändern ..."), which limits what maintenance deletes.
// "Übernehmen" is enabled by any change and stores the shown values into
// the area through TAreaList::ChangeSettings; "OK" stores and closes;
// "Abbrechen" closes. Settings the window does not show stay as they are.
//
// The window closes itself when its area leaves the list. It follows the
// language (section TAreaProperties) and keeps its shown values when the
// language changes.
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/storage/AreaSettings.h"
#include "ui/msgbase/AreaMaskEditor.h"
#include "ui/common/PropertiesWindow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TArea;
class TAreaList;
class TCharsetRegistry;
class TPubLst;
class TTNTCharsetComboController;

class TAreaProperties : public TPropertiesWindow {
  Q_OBJECT
public:
  // Shows the window of `area` (or of the prototype), creating it on first
  // use. `uplinks` and `textGroups` name the choices; they, the area list
  // and the charset registry must outlive the window.
  static TAreaProperties* ShowFor(TArea& area, TAreaList& areas, const TPubLst& uplinks, const TPubLst& textGroups,
                                  TCharsetRegistry& charsets, QWidget* parent = nullptr);
  static TAreaProperties* ShowForPrototype(TAreaList& areas, const TPubLst& uplinks, const TPubLst& textGroups,
                                           TCharsetRegistry& charsets, QWidget* parent = nullptr);
  ~TAreaProperties() override;

private:
  TAreaProperties(TArea* area, TAreaList& areas, const TPubLst& uplinks, const TPubLst& textGroups,
                  TCharsetRegistry& charsets, QWidget* parent);
  static TAreaProperties* Show(TArea* area, TAreaList& areas, const TPubLst& uplinks, const TPubLst& textGroups,
                               TCharsetRegistry& charsets, QWidget* parent);
  static const void* Key(const TArea* area, const TAreaList& areas);
  // Stores through the area list; always stored.
  bool Store() override;
  TAreaSettings CurrentSettings() const;
  // Adds a page titled by the message `titleKey`.
  void AddPage(QWidget* page, std::string_view titleKey);
  QWidget* BuildGeneralPage(uint8_t type, TCharsetRegistry& charsets);
  QWidget* BuildNewMailPage(uint8_t type);
  QWidget* BuildMaintenancePage();
  // "Ändern ...": opens the editor of the area's (or the prototype's) `mask`.
  QPushButton* NewMaskButton(const QString& objectName, TAreaMask mask, QWidget* parent);
  void Fill(const TAreaSettings& s);

  TArea* area_;  // null: the prototype, or the area has left the list
  const void* key_;
  TAreaList& areas_;
  const TPubLst& uplinks_;
  const TPubLst& textGroups_;
  int listObserver_ = 0;
  TTNTCharsetComboController* charsetController_ = nullptr;
  std::u16string captionName_;  // the area's name in the caption
  QTabWidget* tabs_ = nullptr;
  std::vector<std::string_view> tabKeys_;  // the title message of each page

  QComboBox* encoding_ = nullptr;
  QComboBox* uplink_ = nullptr;
  QCheckBox* tabsToSpaces_ = nullptr;
  QCheckBox* noSZ_ = nullptr;
  QCheckBox* noUmlaute_ = nullptr;
  QCheckBox* noRex_ = nullptr;
  QCheckBox* reflow_ = nullptr;
  QComboBox* textgroup_ = nullptr;
  QButtonGroup* origin_ = nullptr;
  QCheckBox* maintain_ = nullptr;
  QCheckBox* applyAge_ = nullptr;
  QSpinBox* maxAge_ = nullptr;
  QCheckBox* applyNumber_ = nullptr;
  QSpinBox* maxNumber_ = nullptr;
};
