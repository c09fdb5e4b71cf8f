// The monitors of an X screen in root-window pixels, as RandR reports them
// (xrandr --listmonitors). Qt names its screens after them, so the Qt layer
// can pair each of its screens with its native pixels when it builds the
// screen map.
#pragma once

#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "platform/x11/screen_map.h"

namespace kv {

// The monitors of the root window's screen on `connection` (any
// connection, the GUI's included); none when RandR 1.5 is missing or the
// server refuses.
// The root window of the screen that DISPLAY names (":0.1" is screen 1),
// on a connection opened for that display, such as the GUI toolkit's; none
// when the connection has no such screen.
xcb_window_t default_root_window(xcb_connection_t* connection);

std::optional<std::vector<X11Monitor>> read_x11_monitors(xcb_connection_t* connection, xcb_window_t root);

}  // namespace kv
