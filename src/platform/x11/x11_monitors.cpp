/*
 * Finds the root window of the screen that DISPLAY names and reads that root's RandR monitors into
 * X11Monitor records carrying their pixel rectangle, primary flag and atom name. read_x11_monitors
 * first checks that the extension is present and at least version 1.5, then fetches the monitor
 * list, and resolves all names in a second pass.
 */
#include "platform/x11/x11_monitors.h"

#include <cstdlib>

#include <xcb/randr.h>

#include "platform/x11/x_connection.h"

namespace kv {

xcb_window_t default_root_window(xcb_connection_t* connection) {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  // With a null name xcb_parse_display reads $DISPLAY; on failure screen stays 0, and host is only
  // allocated when parsing succeeds.
  if (xcb_parse_display(nullptr, &host, &display, &screen)) std::free(host);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
    if (i == screen) return it.data->root;
  // No screen with that number: fall back to the first root, or XCB_WINDOW_NONE when there are no
  // screens at all.
  it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

std::optional<std::vector<X11Monitor>> read_x11_monitors(xcb_connection_t* c, xcb_window_t root) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
  if (!ext || !ext->present) return std::nullopt;
  XReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  // Version 1.4 is refused, while 1.5 and 2.0 pass.
  if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
    return std::nullopt;
  XReply<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
  if (!reply) return std::nullopt;
  std::vector<X11Monitor> out;
  // Every name request is sent in the first loop and awaited in the second, so names[i] belongs to
  // out[i].
  std::vector<xcb_get_atom_name_cookie_t> names;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    X11Monitor m;
    m.pixels = {it.data->x, it.data->y, it.data->width, it.data->height};
    m.primary = it.data->primary;
    out.push_back(std::move(m));
    names.push_back(xcb_get_atom_name(c, it.data->name));
  }
  for (size_t i = 0; i < out.size(); ++i) {
    XReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[i], nullptr));
    // A failed lookup leaves that monitor's name unset rather than dropping the monitor.
    if (name) out[i].name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
  }
  return out;
}

}  // namespace kv
