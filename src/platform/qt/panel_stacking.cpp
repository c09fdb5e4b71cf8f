/*
 * Keeps registered top-level widgets stacked by level. shown and hidden maintain the list of
 * entries. restore compares the X server's current stacking of the root's children with those
 * levels and raises the raisable windows when the order is wrong. update_watch opens a second X
 * connection that listens to the root's substructure events, but only while at least two distinct
 * levels are shown. Its socket notifier drives take_events, which folds a burst of events into one
 * deferred restore. Entries hold QPointers, so widgets destroyed without a call to hidden are
 * dropped on the next pass.
 */
#include "platform/qt/panel_stacking.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <set>

#include <xcb/xcb.h>

#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

// The root's child that holds `w` (its window manager's frame, or `w`).
xcb_window_t top_level_of(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
  // Climbs at most 8 parents; a deeper chain gives none, and that window is left out of the check.
  for (int depth = 0; depth < 8; ++depth) {
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    // A parent of none means w is the root itself.
    if (tree->parent == root || tree->parent == XCB_WINDOW_NONE) return w;
    w = tree->parent;
  }
  return XCB_WINDOW_NONE;
}

}  // namespace

PanelStacking::PanelStacking() = default;
PanelStacking::~PanelStacking() = default;

void PanelStacking::shown(QWidget* window, int level, bool raisable) {
  // Any earlier entry for the window goes first, so showing it again at another level replaces
  // that entry instead of adding a second.
  hidden(window);
  shown_.push_back({window, level, raisable});
  update_watch();
  restore();
}

void PanelStacking::hidden(QWidget* window) {
  std::erase_if(shown_, [&](const Entry& e) { return e.window.isNull() || e.window == window; });
  update_watch();
}

void PanelStacking::restore() {
  restore_pending_ = false;
  // Windows destroyed or hidden since they were shown are dropped here, so only visible ones are
  // compared.
  std::erase_if(shown_, [](const Entry& e) { return e.window.isNull() || !e.window->isVisible(); });
  xcb_connection_t* c = qt_x11_connection();
  // With fewer than two windows there is no order to keep.
  if (!c || shown_.size() < 2) return;
  const xcb_window_t root = default_root_window(c);
  // The root's children come back in stacking order, bottom first; a window's index among them is
  // its height.
  XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());

  // The windows as they are stacked now, bottom first.
  struct Stacked {
    int position;
    const Entry* entry;
    xcb_window_t top;
  };
  std::vector<Stacked> stacked;
  for (const Entry& e : shown_) {
    const xcb_window_t top = top_level_of(c, root, static_cast<xcb_window_t>(e.window->winId()));
    // A window whose top level is not among the root's children, for example one not yet mapped or
    // whose walk failed, is left out.
    const auto at = std::find(children, children + count, top);
    if (at != children + count) stacked.push_back({static_cast<int>(at - children), &e, top});
  }
  std::sort(stacked.begin(), stacked.end(), [](const Stacked& a, const Stacked& b) { return a.position < b.position; });
  int highest = INT32_MIN;
  bool in_order = true;
  // The stack is in order when levels never fall going up. Example: levels 0, 2, 1 from the
  // bottom: at 1 the highest so far is 2, so the stack is out of order.
  for (const Stacked& s : stacked) {
    in_order = in_order && s.entry->level >= highest;
    highest = std::max(highest, s.entry->level);
  }
  if (in_order) return;
  // Each window the program may raise goes to the top, the lowest level
  // first, so that they end in the order of their levels above the others.
  std::stable_sort(stacked.begin(), stacked.end(),
                   [](const Stacked& a, const Stacked& b) { return a.entry->level < b.entry->level; });
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  for (const Stacked& s : stacked)
    if (s.entry->raisable) xcb_configure_window(c, s.top, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(c);
}

void PanelStacking::update_watch() {
  std::set<int> levels;
  for (const Entry& e : shown_)
    if (!e.window.isNull()) levels.insert(e.level);
  const bool wanted = levels.size() >= 2 && qt_x11_connection();
  // While the need already matches whether a watch is open, nothing is reopened.
  if (wanted == (watch_ != nullptr)) return;
  notifier_.reset();
  watch_.reset();
  restore_pending_ = false;
  if (!wanted) return;
  // Its own connection lets this class read the root's events itself, without taking them from
  // Qt's connection.
  watch_ = XConnection::open("");
  if (!watch_) return;
  // Every map and restack of the root's children.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(watch_->get(), watch_->root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(watch_->get());
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(watch_->get()), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { take_events(); });
}

void PanelStacking::take_events() {
  if (!watch_) return;
  bool restacked = false;
  // Takes every event queued so far; each one is allocated by xcb and freed here.
  while (xcb_generic_event_t* e = xcb_poll_for_event(watch_->get())) {
    // The top bit only marks events sent by another client, so it is masked off and such events
    // count the same.
    const uint8_t type = e->response_type & 0x7f;
    restacked = restacked || type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_CIRCULATE_NOTIFY;
    std::free(e);
  }
  // On a broken connection the watch is closed; the next shown or hidden call reopens it if it is
  // still needed.
  if (xcb_connection_has_error(watch_->get())) {
    notifier_.reset();
    watch_.reset();
    return;
  }
  // Once the events of this moment are in.
  if (restacked && !restore_pending_) {
    restore_pending_ = true;
    // A zero timer runs restore after the events now pending. With notifier_ as its context, the
    // call is dropped if the watch closes first.
    QTimer::singleShot(0, notifier_.get(), [this] { restore(); });
  }
}

}  // namespace kv
