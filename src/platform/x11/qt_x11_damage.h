// The X DAMAGE extension on Qt's own X connection: what the screen settle
// and the area watch need to listen to drawing on the root window.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/screen_map.h"

namespace kv {

struct QtX11Damage {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  uint8_t notify_event = 0;  // the response type of a DamageNotify event
};

// Qt's X connection with its root window and the DAMAGE extension's
// notify event; none without an X connection or the extension.
std::optional<QtX11Damage> qt_x11_damage();

// A round trip: every request sent before has been handled.
void x11_sync(xcb_connection_t* c);

// A rectangle of the root window, in pixels.
struct RootArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool meets(int ax, int ay, int aw, int ah) const {
    return ax < x + width && ax + aw > x && ay < y + height && ay + ah > y;
  }
};

// `area` (capture coordinates, points) on the root window; none when it
// lies on no screen.
std::optional<RootArea> root_area(const ScreenMapProvider& screen_map, Rect area);

}  // namespace kv
