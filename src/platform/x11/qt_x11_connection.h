// Qt's own connection to the X server, for the few requests the Qt layer
// makes itself.
#pragma once

#include <xcb/xcb.h>

namespace kv {

// None without a Qt application on an X display (the offscreen platform),
// or once the connection has failed.
xcb_connection_t* qt_x11_connection();

}  // namespace kv
