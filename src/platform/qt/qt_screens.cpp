/*
 * Converts between Qt's coordinates (logical points, origin top-left, y down) and screen
 * coordinates (origin bottom-left of the first screen, y up), and reports screens and the pointer
 * in the latter. Each conversion rereads the first screen's geometry, so results follow screen
 * changes at once.
 */
#include "platform/qt/qt_screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/native_pixels.h"

namespace kv {
namespace {

QRectF first_geometry() {
  auto screens = ordered_qt_screens();
  // With no screens the empty rectangle leaves x unchanged and only negates y.
  return screens.empty() ? QRectF() : QRectF(screens.front()->geometry());
}

// A rectangle flipped against the first screen's geometry `f`.
Rect flipped(QRectF r, QRectF f) {
  // Example: first screen (0,0,1920,1080) and Qt rect (100,50,200,100) give x 100 and y
  // 1080-(50+100)=930.
  return {r.x() - f.x(), f.y() + f.height() - (r.y() + r.height()), r.width(), r.height()};
}

ScreenInfo info_of(QScreen* s, QRectF first) {
  return {flipped(s->geometry(), first), flipped(s->availableGeometry(), first), s->devicePixelRatio()};
}

}  // namespace

std::vector<QScreen*> ordered_qt_screens() {
  std::vector<QScreen*> out;
  // The primary may be null; the remaining screens then keep Qt's order.
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) out.push_back(primary);
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) out.push_back(s);
  return out;
}

Point screen_point_from_qt(QPointF p) {
  QRectF f = first_geometry();
  return {p.x() - f.x(), f.y() + f.height() - p.y()};
}

QPointF qt_point_from_screen(Point p) {
  QRectF f = first_geometry();
  return {p.x + f.x(), f.y() + f.height() - p.y};
}

QRectF qt_rect_from_screen(Rect r) {
  QRectF f = first_geometry();
  return {r.x + f.x(), f.y() + f.height() - (r.y + r.height), r.width, r.height};
}

Rect screen_rect_from_qt(QRectF r) { return flipped(r, first_geometry()); }

std::vector<ScreenInfo> QtScreens::screens() const {
  const std::vector<QScreen*> screens = ordered_qt_screens();
  std::vector<ScreenInfo> out;
  // front() is read only inside the loop, so an empty screen list yields an empty result.
  for (QScreen* s : screens) out.push_back(info_of(s, screens.front()->geometry()));
  return out;
}

std::optional<ScreenInfo> QtScreens::main_screen() const {
  auto screens = ordered_qt_screens();
  if (screens.empty()) return std::nullopt;
  return info_of(screens.front(), screens.front()->geometry());
}

// To the device pixel: Qt's cursor position is rounded to whole points.
Point QtScreens::mouse_location() const {
  // Falls back to Qt's whole-point cursor position when no precise position is returned.
  return screen_point_from_qt(precise_pointer_position().value_or(QPointF(QCursor::pos())));
}

}  // namespace kv
