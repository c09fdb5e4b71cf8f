#include "scroll/scroll_session.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/service.h"
#include "capture/capture_request.h"
#include "capture/screen_listing.h"
#include "image/pixel_buffer.h"
#include "platform/area_changes.h"
#include "platform/screen_settle.h"
#include "platform/screenshot.h"
#include "platform/timers.h"
#include "scroll/scroll_layout.h"
#include "scroll/scroll_status_text.h"
#include "ui/panels.h"

namespace kv {
namespace {

constexpr const char* kSlotName = "scrolling capture";

std::unique_ptr<Panel> make_border_window(Rect frame) {
  PanelDescription d = make_hud_panel(PanelRole::ScrollBorder, frame);
  d.passes_input_through = true;  // clicks and the wheel reach the content
  d.level = kLevelStatus;
  d.background = OutlineBackground{};
  return make_panel(d);
}

constexpr double kStatusFontSize = 13;

// The status label's width: room for the widest text it can show.
double status_label_width(uint64_t held_rows) {
  double widest = kScrollLabelWidth;
  for (const std::string& text : widest_scroll_status_texts(held_rows))
    widest = std::max(widest, std::ceil(Service<PanelFactory>::get().label_fitting_size(text, kStatusFontSize).width));
  return widest;
}

std::unique_ptr<Panel> make_control_panel(Rect frame, double label_width, uint64_t held_rows) {
  PanelDescription d = make_key_panel(PanelRole::ScrollControls, frame);
  d.keyboard = PanelKeyboard::OnlyIfNeeded;
  d.level = kLevelStatus + 1;  // above the border
  d.background = CapsuleBackground{"", 13, {}, 12};
  d.labels.push_back({scroll_start_text(held_rows), {14, 13, label_width, 18}, kStatusFontSize});
  const double buttons = 14 + label_width + 2;
  d.buttons.push_back({"Cancel", {buttons, 8, 70, 28}, false, cancel_scroll_capture});
  d.buttons.push_back({"Done", {buttons + 74, 8, 70, 28}, true, finish_scroll_capture});
  return make_panel(d);
}

// The visible frames of the screens other than `screen`.
std::vector<Rect> other_visible_frames(const std::optional<ScreenInfo>& screen) {
  std::vector<Rect> out;
  for (const ScreenInfo& s : Service<Screens>::get().screens())
    if (!screen || !(s.frame == screen->frame)) out.push_back(s.visible_frame);
  return out;
}

// With reports of drawing, a tick takes a frame only when one is wanted
// (the last capture failed), the one in flight is overdue, or the last frame
// did not join (the drawing it caught may have gone on unreported, as when
// a window's redraw was still half done); nothing happens while nothing
// changes.
void scroll_timer_tick() {
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    if (!slot.value()) return;
    const ScrollSession& s = *slot;
    const bool overdue = s.busy && Service<Clock>::get().now() - s.busy_since >= kScrollFrameTimeLimit;
    if (s.watch && !s.wanted && !overdue && !s.stitch.lost()) return;
  }
  capture_scroll_frame();
}

// Something was drawn in the area of session `session_id`.
void area_changed(uint64_t session_id) {
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    if (!slot.value() || slot->id != session_id) return;
  }
  capture_scroll_frame();
}

void gap_elapsed(uint64_t session_id) {
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    if (!slot.value() || slot->id != session_id) return;
    slot->gap_timer.reset();
    if (!slot->wanted) return;
  }
  capture_scroll_frame();
}

// The screen shows the area as it is: the first frame is asked for.
void screen_settled(uint64_t session_id) {
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    if (!slot.value() || slot->id != session_id) return;
    slot->settling = false;
  }
  capture_scroll_frame();
}

}  // namespace

void start_scroll_capture(Rect rect, double scale) {
  if (scroll_session_exists()) return;
  const std::optional<ScreenInfo> screen = screen_under_mouse();
  std::optional<Rect> visible;
  if (screen) visible = screen->visible_frame;
  // The label is as wide as its widest text, which may be the one that
  // tells of a strip held: laid out again once that is known.
  const std::vector<Rect> others = other_visible_frames(screen);
  double label_width = status_label_width(0);
  ScrollCaptureLayout layout =
      layout_scroll_capture(rect, primary_screen_height(), visible, scroll_panel_width(label_width), others);
  const auto held_rows = static_cast<uint64_t>(std::llround(layout.held_strip * scale));
  if (held_rows > 0) {
    label_width = status_label_width(held_rows);
    layout = layout_scroll_capture(rect, primary_screen_height(), visible, scroll_panel_width(label_width), others);
  }

  ScrollSession session;
  session.border_window = make_border_window(layout.border);
  session.border_window->show();
  session.control_panel = make_control_panel(layout.panel, label_width, held_rows);
  session.control_panel->show();  // shown, not given the keyboard
  session.timer = Service<Timers>::get().schedule_repeating(kScrollFrameInterval, scroll_timer_tick);
  session.rect = layout.capture;
  session.scale = scale;
  session.held_rows = held_rows;
  static uint64_t last_id = 0;
  session.id = ++last_id;
  if (AreaChanges* changes = Service<AreaChanges>::get_if())
    session.watch = changes->watch_area(layout.capture, [id = last_id] { area_changed(id); });
  ScreenSettle* settle = Service<ScreenSettle>::get_if();
  session.settling = settle != nullptr;
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    slot.value() = std::move(session);
  }
  // The first frame does not wait for the timer, only for the screen to
  // show the area without the overlay that was just closed over it.
  if (settle)
    settle->after_area_redrawn(layout.capture, [id = last_id] { screen_settled(id); });
  else
    capture_scroll_frame();
}

void capture_scroll_frame() {
  uint64_t request = 0, session_id = 0;
  Rect rect;
  AreaWatch* watch = nullptr;
  double wait = 0;
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    if (!slot.value() || slot->settling) return;
    ScrollSession& s = *slot;
    const double now = Service<Clock>::get().now();
    // One frame in flight at a time: a change meanwhile is taken right
    // after it (a tick of the timer alone is dropped, not queued). A frame
    // that never comes must not stop the session.
    if (s.busy && now - s.busy_since < kScrollFrameTimeLimit) {
      if (s.watch) s.wanted = true;
      return;
    }
    wait = s.frame_request == 0 ? 0 : s.busy_since + kScrollFrameMinGap - now;
    if (wait > 0) {
      s.wanted = true;
      if (s.gap_timer && s.gap_timer->is_valid()) return;
      session_id = s.id;
    } else {
      s.busy = true;
      s.busy_since = now;
      s.wanted = false;
      request = ++s.frame_request;
      rect = s.rect;
      watch = s.watch.get();
    }
  }
  if (wait > 0) {
    std::shared_ptr<Timer> gap =
        Service<Timers>::get().schedule_once(wait, [session_id] { gap_elapsed(session_id); });
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    if (slot.value()) slot->gap_timer = std::move(gap);
    return;
  }
  // Drawing from here on is reported again, and shows in this frame or the
  // next.
  if (watch) watch->rearm();
  Service<ScreenshotService>::get().captureImageInRect(
      rect, make_one_shot_completion([request](ImageRef image) { handle_scroll_frame(request, std::move(image)); }));
}

void handle_scroll_frame(uint64_t request, ImageRef image) {
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    // The session ended while the frame was on its way, or the frame was
    // given up and a newer one asked for.
    if (!slot.value() || request != slot->frame_request) return;
    ScrollSession& s = *slot;
    s.busy = false;
    const std::optional<PixelBuffer> pixels = image ? pixel_buffer_from_image(image) : std::nullopt;
    if (!pixels) {
      // The label keeps its text; the next tick tries again.
      if (s.watch) s.wanted = true;
      return;
    }
    const ScrollFrameOutcome outcome = stitch_pixel_buffer(s.stitch, *pixels);
    const uint64_t rows = s.stitch.captured_rows();
    s.control_panel->set_label_text(0, scroll_status_text(outcome, rows, s.held_rows, rows > s.stitch.height()));
    if (!s.wanted) return;
  }
  capture_scroll_frame();
}

std::optional<ScrollSession> take_scroll_session() {
  std::optional<ScrollSession> session;
  {
    auto slot = scroll_session_slot().borrow_mut(kSlotName);
    session.swap(slot.value());
  }
  if (session) {
    session->timer->invalidate();
    if (session->gap_timer) session->gap_timer->invalidate();
    session->watch.reset();
    session->border_window->hide();
    session->control_panel->hide();
  }
  return session;
}

void cancel_scroll_capture() {
  // The windows go with the session, after the handler that dropped them
  // has returned.
  take_scroll_session();
}

}  // namespace kv
