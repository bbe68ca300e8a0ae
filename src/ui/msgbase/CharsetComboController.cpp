#include "ui/msgbase/CharsetComboController.h"

#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "ui/msgbase/CharsetCaptions.h"

TTNTCharsetComboController::TTNTCharsetComboController(TCharsetRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry) {
  RefreshCharsetCaptions(registry_);
  registry_.AddObserver(this);
}

TTNTCharsetComboController::~TTNTCharsetComboController() { registry_.RemoveObserver(this); }

void TTNTCharsetComboController::Attach(QComboBox* box) {
  if (std::find(boxes_.begin(), boxes_.end(), box) == boxes_.end()) {
    boxes_.push_back(box);
    connect(box, &QObject::destroyed, this, [this, box] { std::erase(boxes_, box); });
  }
  Fill(box);
}

void TTNTCharsetComboController::Detach(QComboBox* box) {
  std::erase(boxes_, box);
  disconnect(box, nullptr, this, nullptr);
}

void TTNTCharsetComboController::Select(QComboBox* box, int code) {
  box->setCurrentIndex(box->findData(code));
}

int TTNTCharsetComboController::SelectedCode(const QComboBox* box) {
  return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

bool TTNTCharsetComboController::event(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RefreshCharsetCaptions(registry_);
  return QObject::event(event);
}

void TTNTCharsetComboController::CaptionsChanged() {
  for (QComboBox* box : boxes_)
    Fill(box);
}

// The selected code stays selected, so the box reports no change.
void TTNTCharsetComboController::Fill(QComboBox* box) const {
  QSignalBlocker blocker(box);
  int code = SelectedCode(box);
  box->clear();
  for (const TCharsetRegistry::TEntry& entry : registry_.Entries())
    box->addItem(QString::fromStdU16String(entry.Caption), int(entry.Code));
  Select(box, code);
}
