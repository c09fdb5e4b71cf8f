/*
 * Reads and sets a widget's top-level window rectangle in root-window device pixels by asking the
 * X server over Qt's own connection. It can also edit the window's normal size hints so the window
 * manager accepts any pixel size. Each function first finds the widget's native X window, but only
 * if Qt has already created one, and returns early without a connection or a window. Writes are
 * flushed at once, so the server gets them without waiting for Qt to flush.
 */
#include "platform/qt/native_window_geometry.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

// The widget's X window, if it has one already.
xcb_window_t x_window(const QWidget& w) {
  // The created-state check comes before winId(), because winId() on a widget without a native
  // window makes Qt create one; this way, asking has no side effect.
  return w.testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(w.winId()) : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

void allow_any_pixel_size(const QWidget& window) {
  xcb_connection_t* c = qt_x11_connection();
  const xcb_window_t w = x_window(window);
  if (!c || w == XCB_WINDOW_NONE) return;
  // WM_SIZE_HINTS: 18 numbers, the flags first; the resize increment and
  // the base size have flags of their own.
  constexpr uint32_t kResizeIncrement = 1u << 6, kBaseSize = 1u << 8;
  // Asks for up to 18 32-bit values from offset 0, the whole hints property. A window without the
  // property gets a reply of format 0, which the next check turns away.
  XReply<xcb_get_property_reply_t> hints(xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr));
  // Under 4 bytes there is not even a flags word for values[0] to read.
  if (!hints || hints->format != 32 || xcb_get_property_value_length(hints.get()) < 4) return;
  const int count = xcb_get_property_value_length(hints.get()) / 4;
  std::vector<uint32_t> values(static_cast<const uint32_t*>(xcb_get_property_value(hints.get())),
                               static_cast<const uint32_t*>(xcb_get_property_value(hints.get())) + count);
  // With neither flag set there is nothing to take out, and the property is not rewritten.
  // Example: flags 0x150 (bits 4, 6 and 8) become 0x10.
  if (!(values[0] & (kResizeIncrement | kBaseSize))) return;
  values[0] &= ~(kResizeIncrement | kBaseSize);
  // Writes back every value it read, with only the flags changed; the increment and base-size
  // numbers stay in place but no longer count without their flags.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      static_cast<uint32_t>(values.size()), values.data());
  xcb_flush(c);
}

std::optional<QRect> native_window_geometry(const QWidget& window) {
  xcb_connection_t* c = qt_x11_connection();
  const xcb_window_t w = x_window(window);
  if (!c || w == XCB_WINDOW_NONE) return std::nullopt;
  const auto size_cookie = xcb_get_geometry(c, w);
  // Both requests go out before either reply is awaited, so the round trips overlap. Translating
  // the window's origin to the root finds its place under any frame the window manager has added.
  const auto place_cookie = xcb_translate_coordinates(c, w, default_root_window(c), 0, 0);
  XReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, size_cookie, nullptr));
  XReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(c, place_cookie, nullptr));
  if (!size || !place) return std::nullopt;
  // Example: origin at (100, 50) on the root and a size of 801×600 give QRect(100, 50, 801, 600).
  return QRect(place->dst_x, place->dst_y, size->width, size->height);
}

bool set_native_window_geometry(const QWidget& window, const QRect& r) {
  xcb_connection_t* c = qt_x11_connection();
  const xcb_window_t w = x_window(window);
  if (!c || w == XCB_WINDOW_NONE) return false;
  // X11 coordinates are 16-bit, sides at least 1 pixel.
  const uint32_t values[] = {static_cast<uint32_t>(std::clamp(r.x(), -32768, 32767)),
                             static_cast<uint32_t>(std::clamp(r.y(), -32768, 32767)),
                             static_cast<uint32_t>(std::clamp(r.width(), 1, 32767)),
                             static_cast<uint32_t>(std::clamp(r.height(), 1, 32767))};
  // The values must follow the mask's bits in ascending order: x, y, width, height. Example: a
  // width of 0 is sent as 1, an x of -40000 as -32768.
  xcb_configure_window(c, w,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
  // True only means the request went out; the window manager may place the window elsewhere, and
  // native_window_geometry reads where it ended up.
  return true;
}

}  // namespace kv
