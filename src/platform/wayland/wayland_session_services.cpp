/*
 * Implements the small Wayland session services. Hot-key registrations get increasing references
 * that are stored but never fire. Screen settling waits for a compositor roundtrip and then a
 * fixed delay. The cursor is set both through Qt and on the seat, and the tray item is made
 * whatever the tray's state, with one message when there is none.
 */
#include "platform/wayland/wayland_session_services.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_seat.h"

namespace kv {
namespace {

// About two frames of a 60 Hz output.
constexpr int kSettleMilliseconds = 40;

}  // namespace

// References start at 1 and each registration takes the next, so registering the same key twice
// still yields two references that can be unregistered one by one.
KeyGrabStatus WaylandKeyGrab::register_hot_key(uint32_t, uint32_t, HotKeyId, HotKeyRef* ref) {
  const HotKeyRef r = next_++;
  held_[r] = true;
  if (ref) *ref = r;
  return KeyGrabStatus::ok;
}

void WaylandScreenSettle::after_area_redrawn(Rect, std::function<void()> fn) {
  // Blocks until the compositor has handled every request sent so far, so the 40 ms only start
  // once our hiding has reached it.
  display_.roundtrip();
  QTimer::singleShot(kSettleMilliseconds, [fn = std::move(fn)] { fn(); });
}

void WaylandApplication::set_cursor(CursorKind cursor) {
  QtApplication::set_cursor(cursor);
  seat_.set_cursor(cursor);
}

std::unique_ptr<StatusItem> WaylandStatusBar::status_item() {
  // told_ keeps the message to one per status bar, however many items are asked for.
  if (!told_ && !QSystemTrayIcon::isSystemTrayAvailable()) {
    told_ = true;
    std::fprintf(stderr,
                 "kestrovin: no system tray is available (no StatusNotifierItem host); Kestrovin runs on: start a "
                 "capture with `kestrovin --capture`.\n");
  }
  return std::make_unique<QtStatusItem>();
}

}  // namespace kv
