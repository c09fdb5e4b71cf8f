// The program's key code of a key pressed on an X display, read from the
// display's keyboard mapping as it is now.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>

namespace kv {

// One round trip on `connection`; kKeyOther when the key has no code or
// the server does not answer.
uint16_t key_code_of_x_key(xcb_connection_t* connection, xcb_keycode_t keycode);

}  // namespace kv
