/*
 * Answers two X11 compositing questions through xcb. Whether a compositing manager runs is asked
 * as whether the CM selection of the default screen has an owner. The Shape extension sets which
 * rectangle of a window takes the pointer. Each query waits for its reply and frees it, and the
 * input region is flushed at once.
 */
#include "platform/x11/compositing.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kv {
namespace {

// The screen DISPLAY names (":0.1" is screen 1), 0 when it names none.
int default_screen_number() {
  char* host = nullptr;
  int display = 0, screen = 0;
  // A null name makes xcb read DISPLAY; the host string it allocates must be freed, and a name it
  // cannot parse counts as screen 0.
  if (!xcb_parse_display(nullptr, &host, &display, &screen)) return 0;
  std::free(host);
  return screen;
}

}  // namespace

bool compositing_manager_running(xcb_connection_t* c) {
  if (!c || xcb_connection_has_error(c)) return false;
  // Screen 0 gives "_NET_WM_CM_S0".
  const std::string name = "_NET_WM_CM_S" + std::to_string(default_screen_number());
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;  // never interned: nobody owns it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!owner) return false;
  const bool owned = owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
}

void set_window_input_area(xcb_connection_t* c, xcb_window_t window, int x, int y, int width, int height) {
  if (!c || !window) return;
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
  if (!shape || !shape->present) return;
  // X rectangles hold 16-bit values, so an x of -40000 becomes -32768 and a width of 70000 becomes
  // 65535.
  xcb_rectangle_t r{static_cast<int16_t>(std::clamp(x, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(y, -32768, 32767)),
                    static_cast<uint16_t>(std::clamp(width, 0, 65535)),
                    static_cast<uint16_t>(std::clamp(height, 0, 65535))};
  // SET replaces the whole input region with this one rectangle, placed at no offset.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 1, &r);
  xcb_flush(c);
}

}  // namespace kv
