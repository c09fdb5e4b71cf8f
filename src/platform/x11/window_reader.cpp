/*
 * Lists the top-level windows for the window list. It interns its atoms on each read, then takes
 * the stacking order from the window manager's client list, confirmed through the manager's check
 * window, or else from the root's children. Every window's requests are sent before any reply is
 * awaited, so the round trips overlap. describe turns each window's answers into a RawWindow,
 * dropping unviewable, input-only, hidden, other-desktop and desktop-type windows, and builds the
 * outer rectangle from position, border and frame extents. All waits share one deadline, and a
 * broken connection at any checkpoint makes the whole read none.
 */
#include "platform/x11/window_reader.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "platform/x11/window_properties.h"

namespace kv {
namespace {

using Deadline = XConnection::Deadline;

// managed_clients treats XCB_ATOM_NONE in the two EWMH members as "no window manager"; types holds
// only names the server returned an atom for.
struct Atoms {
  xcb_atom_t supporting_wm_check, client_list_stacking, current_desktop, wm_pid, wm_name, utf8_string,
      frame_extents, opacity, wm_state, wm_state_hidden, wm_desktop, wm_window_type;
  // The window types the layer table knows, with their atoms; other types
  // are passed on as unknown.
  std::vector<std::pair<xcb_atom_t, std::string>> types;
};

Atoms intern(XConnection& conn, Deadline deadline) {
  std::vector<std::string> type_names;
  // The names are copied into strings so that c_str yields NUL-terminated pointers, which
  // string_view does not promise; type_names must outlive names.
  for (std::string_view t : known_window_types()) type_names.emplace_back(t);
  std::vector<const char*> names{"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP",
                                 "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "_NET_FRAME_EXTENTS",
                                 "_NET_WM_WINDOW_OPACITY", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_DESKTOP", "_NET_WM_WINDOW_TYPE"};
  for (const auto& t : type_names) names.push_back(t.c_str());
  conn.intern_atoms(names, deadline);
  Atoms a{};
  a.supporting_wm_check = conn.atom("_NET_SUPPORTING_WM_CHECK", deadline);
  a.client_list_stacking = conn.atom("_NET_CLIENT_LIST_STACKING", deadline);
  a.current_desktop = conn.atom("_NET_CURRENT_DESKTOP", deadline);
  a.wm_pid = conn.atom("_NET_WM_PID", deadline);
  a.wm_name = conn.atom("_NET_WM_NAME", deadline);
  a.utf8_string = conn.atom("UTF8_STRING", deadline);
  a.frame_extents = conn.atom("_NET_FRAME_EXTENTS", deadline);
  a.opacity = conn.atom("_NET_WM_WINDOW_OPACITY", deadline);
  a.wm_state = conn.atom("_NET_WM_STATE", deadline);
  a.wm_state_hidden = conn.atom("_NET_WM_STATE_HIDDEN", deadline);
  a.wm_desktop = conn.atom("_NET_WM_DESKTOP", deadline);
  a.wm_window_type = conn.atom("_NET_WM_WINDOW_TYPE", deadline);
  for (const auto& t : type_names)
    if (xcb_atom_t atom = conn.atom(t.c_str(), deadline); atom != XCB_ATOM_NONE) a.types.emplace_back(atom, t);
  return a;
}

unsigned ask_property(XConnection& conn, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t longs) {
  // Only sends the request and returns its sequence number; the reply is fetched later with
  // conn.wait, so many requests can be in flight at once. `longs` counts 32-bit units, so a longer
  // value is cut off after longs * 4 bytes.
  return xcb_get_property(conn.get(), 0, w, atom, type, 0, longs).sequence;
}

using PropertyReply = XReply<xcb_get_property_reply_t>;

// The 32-bit values of a property of format 32 and the wanted type.
std::vector<uint32_t> cardinals(const PropertyReply& r, xcb_atom_t type) {
  // An absent property, another type or another format gives an empty vector, which callers read
  // as "not set"; the byte length divided by 4 is the count.
  if (!r || r->type != type || r->format != 32) return {};
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

std::optional<std::string_view> bytes_of(const PropertyReply& r) {
  // Any type of format 8 is accepted, so STRING and UTF8_STRING names both come back and title_of
  // tells them apart by type.
  if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return std::nullopt;
  return std::string_view(static_cast<const char*>(xcb_get_property_value(r.get())),
                          static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

// What one window's requests will answer, asked all at once.
struct Pending {
  // Sequence numbers of requests already sent, each waited on once in collect.
  xcb_window_t id;
  unsigned attributes, geometry, position, pid, wm_class, net_name, name, extents, opacity, state, desktop, type;
};

// Sends twelve requests for one window without waiting. Property lengths: 256 longs for WM_CLASS,
// 1024 (4096 bytes) for each title, 4 for frame extents, and 64 atoms each for state and type.
Pending ask_all(XConnection& conn, const Atoms& a, xcb_window_t w) {
  xcb_connection_t* c = conn.get();
  Pending p{};
  p.id = w;
  p.attributes = xcb_get_window_attributes(c, w).sequence;
  p.geometry = xcb_get_geometry(c, w).sequence;
  // Translating the window's (0, 0) into root coordinates gives its origin on the root, inside the
  // border.
  p.position = xcb_translate_coordinates(c, w, conn.root(), 0, 0).sequence;
  p.pid = ask_property(conn, w, a.wm_pid, XCB_ATOM_CARDINAL, 1);
  p.wm_class = ask_property(conn, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
  p.net_name = ask_property(conn, w, a.wm_name, a.utf8_string, 1024);
  // WM_NAME is asked for with any type, since it may be STRING, UTF8_STRING or another text type.
  p.name = ask_property(conn, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 1024);
  p.extents = ask_property(conn, w, a.frame_extents, XCB_ATOM_CARDINAL, 4);
  p.opacity = ask_property(conn, w, a.opacity, XCB_ATOM_CARDINAL, 1);
  p.state = ask_property(conn, w, a.wm_state, XCB_ATOM_ATOM, 64);
  p.desktop = ask_property(conn, w, a.wm_desktop, XCB_ATOM_CARDINAL, 1);
  p.type = ask_property(conn, w, a.wm_window_type, XCB_ATOM_ATOM, 64);
  return p;
}

struct Answers {
  XReply<xcb_get_window_attributes_reply_t> attributes;
  XReply<xcb_get_geometry_reply_t> geometry;
  XReply<xcb_translate_coordinates_reply_t> position;
  PropertyReply pid, wm_class, net_name, name, extents, opacity, state, desktop, type;
};

// Waits in the order the requests were sent; a reply lost to an error or the deadline leaves its
// member empty, which describe and the helpers treat as absent.
Answers collect(XConnection& conn, const Pending& p, Deadline d) {
  Answers r;
  r.attributes = conn.wait<xcb_get_window_attributes_reply_t>(p.attributes, d);
  r.geometry = conn.wait<xcb_get_geometry_reply_t>(p.geometry, d);
  r.position = conn.wait<xcb_translate_coordinates_reply_t>(p.position, d);
  r.pid = conn.wait<xcb_get_property_reply_t>(p.pid, d);
  r.wm_class = conn.wait<xcb_get_property_reply_t>(p.wm_class, d);
  r.net_name = conn.wait<xcb_get_property_reply_t>(p.net_name, d);
  r.name = conn.wait<xcb_get_property_reply_t>(p.name, d);
  r.extents = conn.wait<xcb_get_property_reply_t>(p.extents, d);
  r.opacity = conn.wait<xcb_get_property_reply_t>(p.opacity, d);
  r.state = conn.wait<xcb_get_property_reply_t>(p.state, d);
  r.desktop = conn.wait<xcb_get_property_reply_t>(p.desktop, d);
  r.type = conn.wait<xcb_get_property_reply_t>(p.type, d);
  return r;
}

std::string title_of(const Answers& r, const Atoms& a) {
  // _NET_WM_NAME, asked for as UTF8_STRING, is preferred; WM_NAME is the fallback, and no usable
  // name gives an empty title.
  if (auto net = bytes_of(r.net_name)) return utf8_lossy(*net);
  if (auto name = bytes_of(r.name)) {
    if (r.name->type == a.utf8_string) return utf8_lossy(*name);
    return latin1_to_utf8(*name);  // STRING; COMPOUND_TEXT is read as its Latin-1 part
  }
  return {};
}

// The window as the list shows it, or none when it is not on screen or is a
// desktop element.
std::optional<RawWindow> describe(const Pending& p, const Answers& r, const Atoms& a,
                                  std::optional<uint32_t> current_desktop) {
  // A window destroyed between listing and asking answers these requests with errors, so it is
  // skipped.
  if (!r.attributes || !r.geometry || !r.position) return std::nullopt;  // gone meanwhile
  if (r.attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  if (r.attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return std::nullopt;
  const std::vector<uint32_t> state = cardinals(r.state, XCB_ATOM_ATOM);
  if (std::find(state.begin(), state.end(), a.wm_state_hidden) != state.end()) return std::nullopt;
  const std::vector<uint32_t> desktop = cardinals(r.desktop, XCB_ATOM_CARDINAL);
  // 0xffffffff in _NET_WM_DESKTOP means on every desktop; a window without the property, or a read
  // where the current desktop is unknown, stays listed.
  if (current_desktop && !desktop.empty() && desktop[0] != 0xffffffffu && desktop[0] != *current_desktop)
    return std::nullopt;

  std::vector<std::string> type_names;
  // Each atom becomes its known name or an empty string, which the layer table never matches, so
  // the client's order is kept and unknown types are passed over there.
  for (uint32_t t : cardinals(r.type, XCB_ATOM_ATOM)) {
    std::string name;
    for (const auto& [atom, known] : a.types)
      if (atom == t) name = known;
    type_names.push_back(std::move(name));
  }
  const auto layer = layer_for_window_types(type_names, r.attributes->override_redirect);
  if (!layer) return std::nullopt;

  RawWindow w;
  w.id = p.id;
  w.layer = *layer;
  // translate_coordinates gives the origin inside the border; the frame
  // extents, when a manager has framed the window, surround the border.
  const int64_t bw = r.geometry->border_width;
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  // The four extents run left, right, top, bottom, and are used only when all four are present.
  if (auto e = cardinals(r.extents, XCB_ATOM_CARDINAL); e.size() == 4) {
    left = e[0];
    right = e[1];
    top = e[2];
    bottom = e[3];
  }
  // Example: origin (100, 50), border 1, extents 2, 2, 30, 2 and size 800 x 600 give (97, 19, 806,
  // 634). Because bw is int64, the sums are done in int64 and the unsigned fields cannot wrap.
  w.outer = {r.position->dst_x - bw - left, r.position->dst_y - bw - top,
             r.geometry->width + 2 * bw + left + right, r.geometry->height + 2 * bw + top + bottom};
  if (auto pid = cardinals(r.pid, XCB_ATOM_CARDINAL); !pid.empty()) w.pid = pid[0];
  // Without the property alpha stays none rather than 1.
  if (auto op = cardinals(r.opacity, XCB_ATOM_CARDINAL); !op.empty()) w.alpha = opacity_from_cardinal(op[0]);
  if (auto cls = bytes_of(r.wm_class)) w.owner_name = wm_class_name(*cls);
  w.title = title_of(r, a);
  return w;
}

// The managed client windows, front-most first, when an EWMH window manager
// runs; none without one.
std::optional<std::vector<xcb_window_t>> managed_clients(XConnection& conn, const Atoms& a, Deadline d) {
  // Without either atom, no EWMH manager can be confirmed.
  if (a.supporting_wm_check == XCB_ATOM_NONE || a.client_list_stacking == XCB_ATOM_NONE) return std::nullopt;
  const unsigned check_seq = ask_property(conn, conn.root(), a.supporting_wm_check, XCB_ATOM_WINDOW, 1);
  // Reads up to 1 << 16 window ids from the stacking list.
  const unsigned list_seq = ask_property(conn, conn.root(), a.client_list_stacking, XCB_ATOM_WINDOW, 1u << 16);
  auto check = conn.wait<xcb_get_property_reply_t>(check_seq, d);
  auto list = conn.wait<xcb_get_property_reply_t>(list_seq, d);
  const std::vector<uint32_t> wm = cardinals(check, XCB_ATOM_WINDOW);
  // An empty check property means no manager has announced itself; a list of another type is not
  // trusted either.
  if (wm.empty() || !list || list->type != XCB_ATOM_WINDOW) return std::nullopt;
  // A manager that has gone leaves its check window's id behind: the window
  // must name itself.
  auto self = conn.wait<xcb_get_property_reply_t>(ask_property(conn, wm[0], a.supporting_wm_check, XCB_ATOM_WINDOW, 1), d);
  const std::vector<uint32_t> self_id = cardinals(self, XCB_ATOM_WINDOW);
  if (self_id.empty() || self_id[0] != wm[0]) return std::nullopt;
  std::vector<xcb_window_t> clients = cardinals(list, XCB_ATOM_WINDOW);
  std::reverse(clients.begin(), clients.end());  // the list runs bottom to top
  return clients;
}

}  // namespace

std::optional<std::vector<RawWindow>> read_top_level_windows(XConnection& conn, Deadline deadline) {
  const Atoms a = intern(conn, deadline);
  // Atoms missing because the connection broke would make every later lookup meaningless, so the
  // read stops here.
  if (conn.broken()) return std::nullopt;

  std::optional<uint32_t> current_desktop;
  std::vector<xcb_window_t> windows;
  if (auto clients = managed_clients(conn, a, deadline)) {
    windows = std::move(*clients);
    auto cur = conn.wait<xcb_get_property_reply_t>(
        ask_property(conn, conn.root(), a.current_desktop, XCB_ATOM_CARDINAL, 1), deadline);
    // When the current desktop cannot be read, current_desktop stays none and describe does no
    // desktop filtering.
    if (auto v = cardinals(cur, XCB_ATOM_CARDINAL); !v.empty()) current_desktop = v[0];
  } else {
    // managed_clients also returns none when the connection broke, so this check keeps the
    // fallback from querying a dead connection.
    if (conn.broken()) return std::nullopt;
    auto tree = conn.wait<xcb_query_tree_reply_t>(xcb_query_tree(conn.get(), conn.root()).sequence, deadline);
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Children come bottom to top.
    windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    // Reversed so the root's children also come front-most first, matching the managed list.
    std::reverse(windows.begin(), windows.end());
  }
  if (conn.broken()) return std::nullopt;

  std::vector<Pending> pending;
  pending.reserve(windows.size());
  // All windows' requests go out before any reply is awaited, so the read costs about one round
  // trip instead of one per window.
  for (xcb_window_t w : windows) pending.push_back(ask_all(conn, a, w));
  std::vector<RawWindow> out;
  for (const Pending& p : pending) {
    // Replies are collected in the same order the requests went out.
    const Answers r = collect(conn, p, deadline);
    if (auto w = describe(p, r, a, current_desktop)) out.push_back(std::move(*w));
  }
  conn.discard_events();
  // A break during the replies makes the whole result none instead of a partial list.
  if (conn.broken()) return std::nullopt;
  return out;
}

}  // namespace kv
