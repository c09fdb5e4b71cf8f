/*
 * Reads and requests the active window through the _NET_ACTIVE_WINDOW root property and client
 * message, over Qt's X connection. Each call interns the atom again, which costs a round trip. It
 * then either reads the root's property or sends the window manager a message through the root.
 */
#include "platform/qt/qt_active_window.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

xcb_atom_t net_active_window(xcb_connection_t* c) {
  static const char kName[] = "_NET_ACTIVE_WINDOW";
  XReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr));
  return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

std::optional<ActiveWindow::Id> QtActiveWindow::active_window() {
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return std::nullopt;
  const xcb_atom_t atom = net_active_window(c);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, default_root_window(c), atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // Reads a single 32-bit value; a missing or mistyped property fails the format or length check.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  return window;
}

void QtActiveWindow::activate_window(Id window) {
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return;
  const xcb_atom_t atom = net_active_window(c);
  if (atom == XCB_ATOM_NONE) return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window);
  event.type = atom;
  event.data.data32[0] = 2;  // the request comes from a pager: window managers honour it
  // The current-time timestamp is passed in place of a real event time.
  event.data.data32[1] = XCB_CURRENT_TIME;
  // Sent to the root with both substructure masks, so the window manager that watches the root
  // receives it; the event's window field names the window to activate.
  xcb_send_event(c, 0, default_root_window(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

}  // namespace kv
