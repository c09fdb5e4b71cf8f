/*
 * Finds an application's icon on the X server. It lists client windows, from the manager's
 * _NET_CLIENT_LIST or else the root's children, and keeps those whose _NET_WM_PID and WM_CLASS
 * class match the given process id and owner name. The first match whose _NET_WM_ICON yields a
 * pick from pick_net_wm_icon becomes the image; otherwise icon_for falls back to by_class_. The
 * connection is opened on first use, kept between calls and reopened after it breaks, and each
 * call waits against one deadline of timeout_ from its start.
 */
#include "platform/x11/x11_application_icons.h"

#include <cstring>
#include <vector>

#include "platform/x11/net_wm_icon.h"
#include "platform/x11/window_properties.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

using Deadline = XConnection::Deadline;
using PropertyReply = XReply<xcb_get_property_reply_t>;

// An absent property, another type or another format gives an empty vector; the byte length
// divided by 4 is the count.
std::vector<uint32_t> values32(const PropertyReply& r, xcb_atom_t type) {
  if (!r || r->type != type || r->format != 32) return {};
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

// The client windows the window manager lists; without one, the root's
// children.
std::vector<xcb_window_t> client_windows(XConnection& conn, Deadline d) {
  const xcb_atom_t list = conn.atom("_NET_CLIENT_LIST", d);
  if (list != XCB_ATOM_NONE) {
    auto r = conn.wait<xcb_get_property_reply_t>(
        xcb_get_property(conn.get(), 0, conn.root(), list, XCB_ATOM_WINDOW, 0, 1u << 16).sequence, d);
    std::vector<uint32_t> clients = values32(r, XCB_ATOM_WINDOW);
    // An empty or unreadable client list falls through to the root's children, as when no manager
    // runs.
    if (!clients.empty()) return clients;
  }
  auto tree = conn.wait<xcb_query_tree_reply_t>(xcb_query_tree(conn.get(), conn.root()).sequence, d);
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // The order is kept as the server gives it, because only matching matters here.
  return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

ImageRef image_of(const IconPixels& icon) {
  const size_t length = icon.bgra.size();
  // The pixels are copied into a buffer the image owns, so the image does not depend on the vector
  // inside `icon`; rows are width * 4 bytes.
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
  std::memcpy(bytes.get(), icon.bgra.data(), length);
  return Image::make_bgra(icon.width, icon.height, size_t{icon.width} * 4, std::move(bytes), length);
}

}  // namespace

X11ApplicationIcons::X11ApplicationIcons(std::function<ImageRef(const std::string&)> by_class, std::string display,
                                         uint32_t wanted_size, std::chrono::milliseconds reply_timeout)
    : by_class_(std::move(by_class)), display_(std::move(display)), wanted_(wanted_size), timeout_(reply_timeout) {}

X11ApplicationIcons::~X11ApplicationIcons() = default;

ImageRef X11ApplicationIcons::icon_for(int32_t pid, const std::string& owner_name) {
  if (ImageRef icon = window_icon(pid, owner_name)) return icon;
  // by_class_ is tried only with a class name and when it is set; otherwise the result is null.
  if (!owner_name.empty() && by_class_) return by_class_(owner_name);
  return nullptr;
}

ImageRef X11ApplicationIcons::window_icon(int32_t pid, const std::string& owner_name) {
  // Without a process id or a class nothing says which windows are meant.
  if (pid <= 0 && owner_name.empty()) return nullptr;
  // A broken connection is dropped so that the next line opens a fresh one; a working one is
  // reused.
  if (conn_ && conn_->broken()) conn_.reset();
  if (!conn_) conn_ = XConnection::open(display_);
  if (!conn_) return nullptr;
  XConnection& conn = *conn_;
  const Deadline d = XConnection::Clock::now() + timeout_;
  conn.intern_atoms({"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_ICON"}, d);
  const xcb_atom_t wm_pid = conn.atom("_NET_WM_PID", d), wm_icon = conn.atom("_NET_WM_ICON", d);
  // Without a _NET_WM_ICON atom no window can carry an icon, so no window is asked.
  if (wm_icon == XCB_ATOM_NONE) return nullptr;

  const std::vector<xcb_window_t> windows = client_windows(conn, d);
  struct Asked {
    xcb_window_t window;
    unsigned pid, wm_class;
  };
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  // Both requests for every window are sent before any reply is awaited.
  for (xcb_window_t w : windows)
    asked.push_back({w, xcb_get_property(conn.get(), 0, w, wm_pid, XCB_ATOM_CARDINAL, 0, 1).sequence,
                     xcb_get_property(conn.get(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256).sequence});
  std::vector<xcb_window_t> matches;
  for (const Asked& a : asked) {
    auto pid_reply = conn.wait<xcb_get_property_reply_t>(a.pid, d);
    auto class_reply = conn.wait<xcb_get_property_reply_t>(a.wm_class, d);
    // pid <= 0 matches any process and an empty owner name matches any class; when both are given,
    // both must match.
    if (pid > 0) {
      const std::vector<uint32_t> v = values32(pid_reply, XCB_ATOM_CARDINAL);
      if (v.empty() || v[0] != static_cast<uint32_t>(pid)) continue;
    }
    if (!owner_name.empty()) {
      std::optional<std::string> cls;
      if (class_reply && class_reply->format == 8)
        cls = wm_class_name(std::string_view(static_cast<const char*>(xcb_get_property_value(class_reply.get())),
                                             static_cast<size_t>(xcb_get_property_value_length(class_reply.get()))));
      // An absent or unreadable class compares unequal to any name, so such a window is skipped.
      if (cls != owner_name) continue;
    }
    matches.push_back(a.window);
  }
  if (conn.broken()) return nullptr;
  for (xcb_window_t w : matches) {
    auto r = conn.wait<xcb_get_property_reply_t>(
        xcb_get_property(conn.get(), 0, w, wm_icon, XCB_ATOM_CARDINAL, 0, 1u << 22).sequence, d);
    const std::vector<uint32_t> v = values32(r, XCB_ATOM_CARDINAL);
    // The first matching window with a usable icon wins, and later matches are not asked.
    if (auto icon = pick_net_wm_icon(v.data(), v.size(), wanted_)) return image_of(*icon);
    // Checked after each miss so that a broken connection stops further round trips.
    if (conn.broken()) return nullptr;
  }
  return nullptr;
}

}  // namespace kv
