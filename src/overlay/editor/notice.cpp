/*
 * Clears notices by generation. Each show bumps notice_generation and schedules a one-shot timer
 * carrying that number. The timer clears the notice only if no later show has bumped the
 * generation since.
 */
#include "overlay/editor/notice.h"

#include <charconv>

#include "base/service.h"
#include "overlay/editor/redraw.h"
#include "platform/application.h"
#include "platform/dispatch.h"
#include "platform/timers.h"

namespace kv {

void show_overlay_notice(OverlayState& state, std::string text) {
  state.notice = std::move(text);
  const uint64_t g = ++state.notice_generation;
  Service<Timers>::get().schedule_once(kNoticeLifetime, [g] { clear_overlay_notice(g); });
}

void clear_overlay_notice(uint64_t generation) {
  {
    // Uses try_borrow_mut rather than blocking, and the redraw below runs after the borrow's scope
    // ends.
    auto slot = overlay_slot().try_borrow_mut();
    // Busy or closed: the notice stays until a newer one's timer or the close.
    if (!slot || !slot->value()) return;
    OverlayState& state = **slot;
    if (state.notice_generation != generation) return;  // a newer notice clears itself
    state.notice.reset();
  }
  redraw_overlay_views();
}

std::string shortest_decimal(double v) {
  char buf[64];
  // to_chars without a format gives the shortest text that reads back as v. On failure the result
  // is "0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::string size_notice(double width) { return "Size " + shortest_decimal(width); }

void quit_after_delay() {
  // Off the main thread, this does nothing.
  if (Dispatch* d = Service<Dispatch>::get_if(); d && !d->is_main_thread()) return;
  Service<Application>::get().terminate();
}

void schedule_quit_after_delay() { Service<Timers>::get().schedule_once(kQuitDelay, quit_after_delay); }

}  // namespace kv
