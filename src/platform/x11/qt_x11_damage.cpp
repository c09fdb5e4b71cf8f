/*
 * Finds the DAMAGE extension on Qt's X connection, gives a round-trip sync, and maps a capture
 * rectangle to root-window pixels.
 */
#include "platform/x11/qt_x11_damage.h"

#include <xcb/damage.h>

#include <cstdlib>

#include "platform/x11/x11_monitors.h"
#include "platform/x11/x_connection.h"

namespace kv {

// GetInputFocus is cheap and has a reply, so waiting for that reply means every earlier request
// was handled; the reply is freed unread.
void x11_sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

std::optional<QtX11Damage> qt_x11_damage() {
  xcb_connection_t* c = qt_x11_connection();
  const xcb_window_t root = c ? default_root_window(c) : xcb_window_t{XCB_WINDOW_NONE};
  if (root == XCB_WINDOW_NONE) return std::nullopt;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
  // Static: the version query runs once per process, on the first call that finds a root window,
  // and every later call reuses its answer.
  static const bool damage_ready = [&] {
    if (!ext || !ext->present) return false;
    // The extension answers nothing else before its version is asked.
    XReply<xcb_damage_query_version_reply_t> v(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    return v != nullptr;
  }();
  if (!damage_ready) return std::nullopt;
  // DamageNotify's response type is the extension's first event number plus its offset.
  return QtX11Damage{c, root, static_cast<uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY)};
}

std::optional<RootArea> root_area(const ScreenMapProvider& screen_map, Rect area) {
  // Without a provider, an empty ScreenMap is passed.
  const std::optional<PixelRect> px = request_to_pixels(screen_map ? screen_map() : ScreenMap{}, area);
  if (!px) return std::nullopt;
  return RootArea{static_cast<int>(px->x), static_cast<int>(px->y), static_cast<int>(px->width),
                  static_cast<int>(px->height)};
}

}  // namespace kv
