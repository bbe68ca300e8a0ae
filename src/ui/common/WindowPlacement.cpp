#include "ui/common/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {
const char* const PlacerName = "SecondaryWindowPlacer";

// Whether `widget` is a window of its own that belongs to a window shown now.
bool Secondary(const QWidget* widget) {
  if (!widget->isWindow() || !widget->parentWidget() || !widget->parentWidget()->window()->isVisible()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

class TWindowPlacer : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes before the window system maps the window, so it opens in its place.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (Secondary(widget) && !widget->testAttribute(Qt::WA_Moved)) CentreOnParent(widget);
    }
    return false;
  }
};
}  // namespace

QRect CentredOver(const QSize& size, const QRect& over, const QRect& available) {
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(over.center());
  // Inside on the right and bottom first, so a larger window keeps its top left corner in view.
  placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() + 1 - size.width())));
  placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - size.height())));
  return placed;
}

void CentreOnParent(QWidget* window) {
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (!owner) return;
  QScreen* screen = owner->screen();
  const QRect available = screen ? screen->availableGeometry() : owner->frameGeometry();
  // Before its first showing a window has no frame yet: the title bar is reckoned in.
  QSize frame = window->frameGeometry().size();
  if (frame == window->size()) frame += QSize(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const QRect placed = CentredOver(frame, owner->frameGeometry(), available);
  window->move(placed.topLeft());
}

void CentreSecondaryWindows() {
  if (!qApp || qApp->findChild<QObject*>(QString::fromLatin1(PlacerName), Qt::FindDirectChildrenOnly)) return;
  auto* placer = new TWindowPlacer(qApp);
  placer->setObjectName(QString::fromLatin1(PlacerName));
  qApp->installEventFilter(placer);
}
