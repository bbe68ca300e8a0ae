#pragma once
// The properties window of one packer (modeless, at most one per packer),
// caption "Eigenschaften von " + name: page "Allgemeines" with the name, the
// pack command and the unpack command (free text offering the five built-in
// unpackers), page "Signatur" with the offset (0 to 2048) and the eight
// signature values (-1 for any byte, else 0 to 255). "Übernehmen" is enabled
// by any change and writes the shown values back, renaming the packer's list
// entry; "OK" applies and closes; "Abbrechen" closes. The window closes
// itself when its packer goes away.
#include <array>

#include "tosser/Packer.h"
#include "ui/common/ObjectPropertiesWindow.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class TPckList;

class TPackerProperties : public TObjectPropertiesWindow<TPacker> {
  Q_OBJECT
public:
  // Shows the packer's window, creating it on first use.
  static TPackerProperties* ShowFor(TPacker& packer, TPckList& list, QWidget* parent = nullptr);

private:
  TPackerProperties(TPacker& packer, TPckList& list, QWidget* parent);
  void ShowValues(TPacker& packer) override;
  // Also renames the packer's list entry; always written.
  bool StoreValues(TPacker& packer) override;
  // The packer's name in its list.
  QString CaptionName(const TPacker& packer) const override;
  QWidget* BuildGeneralPage();
  QWidget* BuildSignaturePage();

  TPckList& list_;

  QLineEdit* name_;
  QLineEdit* pack_;
  QComboBox* unpack_;
  QSpinBox* offset_;
  std::array<QSpinBox*, TPacker::SignatureLength> signature_;
};
