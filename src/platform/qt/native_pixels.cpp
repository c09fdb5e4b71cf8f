#include "platform/qt/native_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include <xcb/xcb.h>

#include "base/geometry.h"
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
  return r.left() <= p.x() && p.x() < r.left() + r.width() && r.top() <= p.y() && p.y() < r.top() + r.height();
}

const QScreen* screen_holding(QPointF p, bool native) {
  for (const QScreen* s : QGuiApplication::screens())
    if (holds(native ? native_area(s) : QRectF(s->geometry()), p)) return s;
  return QGuiApplication::primaryScreen();
}

}  // namespace

QPointF qt_point_from_native(QPointF native) {
  const QScreen* s = screen_holding(native, true);
  if (!s) return native;
  const QPointF origin = s->geometry().topLeft();
  return origin + (native - origin) / s->devicePixelRatio();
}

QRect native_rect_from_qt(const QRectF& r) {
  const QScreen* s = screen_holding(r.topLeft(), false);
  const double scale = s ? s->devicePixelRatio() : 1;
  const QPointF origin = s ? QPointF(s->geometry().topLeft()) : QPointF();
  auto whole = [](double v) { return static_cast<int>(round_half_away(v)); };
  return {whole(origin.x() + (r.x() - origin.x()) * scale), whole(origin.y() + (r.y() - origin.y()) * scale),
          whole(r.width() * scale), whole(r.height() * scale)};
}

QRectF qt_rect_from_native(const QRect& r) {
  const QScreen* s = screen_holding(QPointF(r.topLeft()), true);
  const double scale = s ? s->devicePixelRatio() : 1;
  return {qt_point_from_native(QPointF(r.topLeft())), QSizeF(r.size()) / scale};
}

std::optional<QPointF> precise_pointer_position() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || xcb_connection_has_error(c)) return std::nullopt;
  xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, default_root_window(c)), nullptr);
  if (!p) return std::nullopt;
  const QPointF logical = qt_point_from_native(QPointF(p->root_x, p->root_y));
  std::free(p);
  return logical;
}

}  // namespace kv
