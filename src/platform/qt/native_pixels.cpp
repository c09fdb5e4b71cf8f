/*
 * Converts between Qt's logical coordinates and X root pixels through one screen each time, chosen
 * by screen_for in either space; a screen's root area keeps its logical top-left and scales its
 * size.
 */
#include "platform/qt/native_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include <xcb/xcb.h>

#include "base/geometry.h"
#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/x11_monitors.h"

namespace kv {
namespace {

// A screen's root pixels: its top-left corner where Qt puts it, its size
// times its scale.
QRectF native_area(const QScreen* s) {
  const QRectF g = s->geometry();
  return {g.topLeft(), g.size() * s->devicePixelRatio()};
}

bool holds(const QRectF& r, QPointF p) {
  // Half-open: a point on the edge two screens share belongs to the one on its right or below.
  return r.left() <= p.x() && p.x() < r.left() + r.width() && r.top() <= p.y() && p.y() < r.top() + r.height();
}

QRectF area_of(const QScreen* s, bool native) { return native ? native_area(s) : QRectF(s->geometry()); }

// The screen a rectangle goes through: the one that holds its top-left
// corner, else the one it overlaps most, else the primary screen.
const QScreen* screen_for(const QRectF& r, bool native) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (const QScreen* s : screens)
    if (holds(area_of(s, native), r.topLeft())) return s;
  const QScreen* best = QGuiApplication::primaryScreen();
  double most = 0;
  for (const QScreen* s : screens) {
    const QRectF common = area_of(s, native) & r;
    const double overlap = common.width() * common.height();
    // Strictly more: ties keep the earlier screen, and no overlap at all keeps the primary.
    if (overlap > most) most = overlap, best = s;
  }
  return best;
}

}  // namespace

QScreen* screen_of_qt_rect(const QRectF& r) { return const_cast<QScreen*>(screen_for(r, false)); }

QPointF qt_point_from_native(QPointF native) {
  // An empty rectangle at the point: only the holding test can pick a screen, else the primary.
  const QScreen* s = screen_for(QRectF(native, QSizeF()), true);
  if (!s) return native;
  const QPointF origin = s->geometry().topLeft();
  // A screen at (1920, 0) with scale 2 takes native (2120, 100) to (2020, 50).
  return origin + (native - origin) / s->devicePixelRatio();
}

QRect native_rect_from_qt(const QRectF& r) {
  const QScreen* s = screen_for(r, false);
  const double scale = s ? s->devicePixelRatio() : 1;
  const QPointF origin = s ? QPointF(s->geometry().topLeft()) : QPointF();
  auto whole = [](double v) { return static_cast<int>(round_half_away(v)); };
  // On that screen, x 2000.25 gives 1920 + 80.25 × 2 = 2080.5, rounded to 2081; width 100.25 gives
  // 200.5, rounded to 201.
  return {whole(origin.x() + (r.x() - origin.x()) * scale), whole(origin.y() + (r.y() - origin.y()) * scale),
          whole(r.width() * scale), whole(r.height() * scale)};
}

QRectF qt_rect_from_native(const QRect& r) {
  const QScreen* s = screen_for(QRectF(r), true);
  if (!s) return QRectF(r);
  const QPointF origin = s->geometry().topLeft();
  const double scale = s->devicePixelRatio();
  return {origin + (QPointF(r.topLeft()) - origin) / scale, QSizeF(r.size()) / scale};
}

std::optional<QPointF> precise_pointer_position() {
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return std::nullopt;
  xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, default_root_window(c)), nullptr);
  if (!p) return std::nullopt;
  // Converted before the reply is freed; root coordinates are whole pixels, so at scale 2 the
  // result can fall on half points.
  const QPointF logical = qt_point_from_native(QPointF(p->root_x, p->root_y));
  std::free(p);
  return logical;
}

}  // namespace kv
