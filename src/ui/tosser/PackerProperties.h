#pragma once
// The properties window of one packer (modeless, at most one per packer),
// caption "Eigenschaften von " + name: page "Allgemeines" with the name, the
// pack command and the unpack command (free text offering the five built-in
// unpackers), page "Signatur" with the offset (0 to 2048) and the eight
// signature values (-1 for any byte, else 0 to 255). "Übernehmen" is enabled
// by any change and writes the shown values back, renaming the packer's list
// entry; "OK" applies and closes; "Abbrechen" closes. The window closes
// itself when its packer goes away.
#include <QDialog>
#include <array>

#include "tosser/Packer.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TPckList;

class TPackerProperties : public QDialog, public TPackerView {
  Q_OBJECT
public:
  // Shows the packer's window, creating it on first use.
  static TPackerProperties* ShowFor(TPacker& packer, TPckList& list, QWidget* parent = nullptr);
  ~TPackerProperties() override;

  void Apply();
  void CloseView() override;

private:
  TPackerProperties(TPacker& packer, TPckList& list, QWidget* parent);
  QWidget* BuildGeneralPage();
  QWidget* BuildSignaturePage();
  void RefreshView();
  void UpdateCaption();
  void SetModified(bool modified);
  QString PackerName() const;

  TPacker* packer_;
  TPckList& list_;

  QLineEdit* name_;
  QLineEdit* pack_;
  QComboBox* unpack_;
  QSpinBox* offset_;
  std::array<QSpinBox*, TPacker::SignatureLength> signature_;
  QPushButton* apply_;
};
