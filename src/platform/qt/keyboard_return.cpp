/*
 * Remembers, for each program window that takes the keyboard, the X window that had it before, and
 * keeps entries in the order they last had it; closing uses both to choose where the keyboard
 * goes. taking must come before activation and closing before hiding, while isActiveWindow still
 * tells.
 */
#include "platform/qt/keyboard_return.h"

#include <QWidget>
#include <algorithm>

#include <xcb/xcb.h>

#include "platform/qt/qt_active_window.h"
#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

uint64_t id_of(const QWidget* w) { return static_cast<uint64_t>(w->winId()); }

// Whether an X window is still there and shown.
bool viewable(uint64_t window) {
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return false;
  XReply<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr));
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

KeyboardReturn::Entry& KeyboardReturn::entry(QWidget* window) {
  // Entries of destroyed widgets (their QPointer null) are dropped first; a new entry goes at the
  // back with nothing to return to.
  std::erase_if(entries_, [](const Entry& e) { return e.window.isNull(); });
  for (Entry& e : entries_)
    if (e.window == window) return e;
  return entries_.emplace_back(Entry{window, std::nullopt});
}

void KeyboardReturn::taking(QWidget* window) {
  if (window->isActiveWindow()) return;
  Entry& e = entry(window);
  const std::optional<uint64_t> active = QtActiveWindow().active_window();
  // With no active window, or this one already active, an earlier return_to is kept.
  if (active && *active != id_of(window)) e.return_to = active;
}

void KeyboardReturn::got(QWidget* window) {
  // Copied, since the erase moves entries; pushed back so this window is now the most recent.
  Entry e = entry(window);
  std::erase_if(entries_, [&](const Entry& other) { return other.window == window; });
  entries_.push_back(e);
}

void KeyboardReturn::closing(QWidget* window) {
  std::erase_if(entries_, [](const Entry& e) { return e.window.isNull(); });
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window == window; });
  if (it == entries_.end()) return;
  const std::optional<uint64_t> return_to = it->return_to;
  entries_.erase(it);
  const uint64_t id = id_of(window);
  for (Entry& e : entries_)
    if (e.return_to == id) e.return_to = return_to;
  if (!window->isActiveWindow()) return;

  QtActiveWindow active;
  if (return_to) {
    const auto own = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return id_of(e.window) == *return_to; });
    // A program window counts if Qt shows it; any other X window is asked of the server.
    if (own != entries_.end() ? own->window->isVisible() : viewable(*return_to)) {
      active.activate_window(*return_to);
      return;
    }
  }
  // The window of the program that had the keyboard last.
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
    if (e->window->isVisible()) {
      active.activate_window(id_of(e->window));
      return;
    }
}

}  // namespace kv
