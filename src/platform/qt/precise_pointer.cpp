/*
 * An application-wide event filter records the last pointer event any window received, with its
 * fractional positions. precise_point matches a widget's event to that record by timestamp and
 * window, then returns the recorded positions. The filter is installed once and owned by the
 * application. If it is destroyed, its QPointer goes null and precise_point falls back to the
 * event's own positions.
 */
#include "platform/qt/precise_pointer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace kv {
namespace {

// Only these types are recorded; the filter casts each one to QSinglePointEvent.
bool is_pointer_event(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// The last pointer event a window got.
struct WindowPointerEvent {
  QPointer<QWindow> window;
  quint64 timestamp = 0;
  QPointF position;  // in the window
  QPointF global_position;
};

class PointerEventKeeper : public QObject {
 public:
  using QObject::QObject;
  WindowPointerEvent last;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWindowType() && is_pointer_event(event->type())) {
      const auto* e = static_cast<const QSinglePointEvent*>(event);
      last = {static_cast<QWindow*>(watched), e->timestamp(), e->position(), e->globalPosition()};
    }
    // Never consumes the event: it still reaches its window and widgets.
    return false;
  }
};

QPointer<PointerEventKeeper>& keeper() {
  static QPointer<PointerEventKeeper> k;
  return k;
}

}  // namespace

void keep_precise_pointer_events() {
  QCoreApplication* app = QCoreApplication::instance();
  if (keeper() || !app) return;
  keeper() = new PointerEventKeeper(app);
  app->installEventFilter(keeper());
}

PrecisePoint precise_point(const QSinglePointEvent& e, const QWidget& receiver) {
  const PrecisePoint own{e.position(), e.globalPosition()};
  if (!keeper()) return own;
  const WindowPointerEvent& w = keeper()->last;
  // The timestamp is the match: a different one means the record belongs to another event.
  if (!w.window || w.timestamp != e.timestamp()) return own;
  QPointF position;
  if (w.window == receiver.windowHandle()) {
    position = w.position;
  } else if (const QWidget* top = receiver.window(); top && w.window == top->windowHandle()) {
    // For a widget inside the window, the window-relative record is mapped into the receiver.
    position = receiver.mapFrom(top, w.position);
  } else {
    return own;
  }
  // The same event, only without its fractions.
  if (std::abs(position.x() - e.position().x()) > 1 || std::abs(position.y() - e.position().y()) > 1) return own;
  return {position, w.global_position};
}

}  // namespace kv
