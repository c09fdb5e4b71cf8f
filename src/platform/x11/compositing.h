// What a compositing manager changes for the program's windows: whether one
// runs (translucent windows then blend with what lies beneath), and the
// part of a window that takes the pointer.
#pragma once

#include <xcb/xcb.h>

namespace kv {

// Whether a compositing manager runs for the display's default screen: a
// client owns its _NET_WM_CM_S{screen} selection. False without a
// connection.
bool compositing_manager_running(xcb_connection_t* connection);

// Clicks and the wheel on `window` outside the area (x, y, width, height),
// in the window's pixels, reach whatever lies beneath (the X Shape
// extension's input region); nothing happens when the server lacks the
// extension.
void set_window_input_area(xcb_connection_t* connection, xcb_window_t window, int x, int y, int width, int height);

}  // namespace kv
