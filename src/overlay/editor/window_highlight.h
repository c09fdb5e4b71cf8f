// The highlight of the window under the pointer: which window, where on
// its display, its corner radius read from the frozen screen, and the
// 0.14 s fade-in or glide driven by 1/120 s one-shot ticks.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "image/pixel_buffer.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

constexpr double kHighlightDuration = 0.14;      // seconds
constexpr double kHighlightTick = 1.0 / 120.0;  // seconds
constexpr double kFallbackCornerRadius = 10.0;  // points

struct WindowHit {
  Rect rect;  // the window's frame clipped to the display, view coordinates
  uint64_t window_index = 0;
  friend bool operator==(const WindowHit&, const WindowHit&) = default;
};

// The front-most listed window that holds the point (view coordinates of
// display d), clipped to that display; none when no window holds it or the
// clipped rectangle is empty (the windows behind are not tried).
std::optional<WindowHit> window_at_point(const OverlayState& state, uint64_t d, Point p);

// Animation progress t in [0, 1] of a highlight started at start_time; a
// clock reading earlier than the start counts as no progress.
double highlight_progress(double start_time, double now);
// Cubic ease-out: 1 - (1 - t)^3.
double highlight_easing(double t);

// The radius of the window's rounded corners at `rect` (view points),
// found by walking the diagonals inward from both top corners of the
// frozen pixels; the fallback when nothing usable is found.
double probe_corner_radius(const std::optional<PixelBuffer>& pixels, double scale, Rect rect);

// Recomputes `hover` from `mouse_display` and `mouse`. Runs with the state
// borrowed; schedules the animation tick when none is pending.
void refresh_window_highlight(OverlayState& state);

// Schedules one highlight_animation_tick 1/120 s from now.
void schedule_highlight_tick();

// The tick: takes the overlay slot itself, keeps `animating` while the
// animation runs, redraws and re-arms. A tick that finds the slot busy
// re-arms without touching the state.
void highlight_animation_tick();

}  // namespace kv
