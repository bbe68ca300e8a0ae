#pragma once
// Keeps combo boxes filled with the selectable character sets of the registry
// (entry text: caption, entry data: code) and refills them, keeping each
// box's selected code, whenever the captions change. The captions are those
// of the current language: taken when the controller is made and again when
// a language change reaches it through its parent window. A destroyed box is
// forgotten on its own.
#include <QObject>
#include <vector>

#include "msgbase/text/CharsetRegistry.h"

class QComboBox;

class TTNTCharsetComboController : public QObject, private TCharsetRegistryObserver {
public:
  explicit TTNTCharsetComboController(TCharsetRegistry& registry, QObject* parent = nullptr);
  ~TTNTCharsetComboController() override;

  // Adds the box and fills it.
  void Attach(QComboBox* box);
  void Detach(QComboBox* box);
  // Selects the entry with the code, or nothing when no entry has it.
  static void Select(QComboBox* box, int code);
  // 0 when nothing is selected.
  static int SelectedCode(const QComboBox* box);

protected:
  bool event(QEvent* event) override;

private:
  void CaptionsChanged() override;
  void Fill(QComboBox* box) const;

  TCharsetRegistry& registry_;
  std::vector<QComboBox*> boxes_;
};
