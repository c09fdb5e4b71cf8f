#include "overlay/editor/window_highlight.h"

#include <cmath>
#include <cstdlib>

#include "base/service.h"
#include "overlay/editor/overlay_geometry.h"
#include "overlay/editor/redraw.h"
#include "platform/timers.h"

namespace kv {

namespace {

constexpr int kProbeThreshold = 37;
constexpr double kDiagonalFactor = 0.2928932188134524;  // 1 - 1/sqrt(2)
// The smallest radius counts in device pixels: a corner that changes colour
// at the first step of the walk is square (3.4 device pixels at every
// scale), not a reason to round it.
constexpr double kSmallestRadiusPixels = 3, kLargestRadius = 34;

double now() { return Service<Clock>::get().now(); }

int color_distance(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Walks from the reference pixel (rx, ry) diagonally inward by (dx, 1) and
// returns the first step k (1..n) whose colour differs by 37 or more.
std::optional<int64_t> walk_corner(const PixelBuffer& pixels, int64_t rx, int64_t ry, int64_t dx, int64_t n) {
  const auto reference = pixel_rgb(pixels, rx, ry);
  if (!reference) return std::nullopt;
  // The reference lies in the image, so rx and ry are small and every step
  // below stays far from the integer limits: an absent pixel ends the walk
  // long before.
  for (int64_t k = 1; k <= n; ++k) {
    const auto c = pixel_rgb(pixels, rx + dx * k, ry + k);
    if (!c) return std::nullopt;
    if (color_distance(*c, *reference) >= kProbeThreshold) return k;
  }
  return std::nullopt;
}

Rect lerp_rect(Rect from, Rect to, double e) {
  return {from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e, from.width + (to.width - from.width) * e,
          from.height + (to.height - from.height) * e};
}

}  // namespace

std::optional<WindowHit> window_at_point(const OverlayState& state, uint64_t d, Point p) {
  if (d >= state.displays.size()) return std::nullopt;
  const DisplayInfo& info = state.displays[d].info;
  const double cx = info.capture_x, cy = info.capture_y;
  const double W = info.frame_width, H = info.frame_height;
  const double gx = p.x + cx, gy = p.y + cy;
  for (uint64_t i = 0; i < state.windows.size(); ++i) {
    const WindowInfo& w = state.windows[i];
    if (!(w.x <= gx && gx <= w.x + w.width && w.y <= gy && gy <= w.y + w.height)) continue;
    const double left = std::max(w.x - cx, 0.0), top = std::max(w.y - cy, 0.0);
    const double right = std::min(w.x - cx + w.width, W), bottom = std::min(w.y - cy + w.height, H);
    if (left < right && top < bottom) return WindowHit{{left, top, right - left, bottom - top}, i};
    return std::nullopt;
  }
  return std::nullopt;
}

double highlight_progress(double start_time, double now) {
  double elapsed = now - start_time;
  if (!(elapsed > 0)) elapsed = 0;
  return std::min(elapsed / kHighlightDuration, 1.0);
}

double highlight_easing(double t) {
  const double u = 1 - t;
  return 1 - u * u * u;
}

double probe_corner_radius(const std::optional<PixelBuffer>& pixels, double s, Rect rect) {
  if (!pixels) return kFallbackCornerRadius;
  const int64_t px = saturating_i64(round_half_away(rect.x * s));
  const int64_t py = saturating_i64(round_half_away(rect.y * s));
  const int64_t pr = saturating_i64(round_half_away(rect.x * s + rect.width * s));
  const double steps = std::floor(24 * s);
  const int64_t n = steps >= 2 ? saturating_i64(steps) - 1 : 0;

  std::optional<double> left, right;
  if (auto k = walk_corner(*pixels, px, py, 1, n)) left = static_cast<double>(*k) / s / kDiagonalFactor;
  if (pr != std::numeric_limits<int64_t>::min())
    if (auto k = walk_corner(*pixels, pr - 1, py, -1, n)) right = static_cast<double>(*k) / s / kDiagonalFactor;

  std::optional<double> r;
  if (left && right) r = std::min(*left, *right);
  else if (left) r = left;
  else if (right) r = right;
  if (r && *r * s >= kSmallestRadiusPixels && *r <= kLargestRadius) return *r;
  return kFallbackCornerRadius;
}

void refresh_window_highlight(OverlayState& state) {
  HoverHighlight& hover = state.hover;
  if (state.selection || state.drag.mode != DragModeKind::None || state.tool != Tool::None) {
    hover.mode = HoverMode::None;
    return;
  }
  const auto hit = window_at_point(state, state.mouse_display, state.mouse);
  if (!hit) {
    hover.mode = HoverMode::None;
    return;
  }
  if (hover.mode != HoverMode::None && hover.display_index == state.mouse_display &&
      hover.window_index == hit->window_index)
    return;  // the same window: a running animation goes on

  const double t_now = now();
  HoverMode mode = HoverMode::FadeIn;
  Rect from = hover.from_rect;
  if (hover.mode != HoverMode::None && hover.display_index == state.mouse_display) {
    mode = HoverMode::Glide;
    if (hover.mode == HoverMode::Glide) {
      // Start from where the current glide is drawn right now: no jump.
      from = lerp_rect(hover.from_rect, hover.rect, highlight_easing(highlight_progress(hover.start_time, t_now)));
    } else {
      from = hover.rect;
    }
  }
  DisplayCapture& display = state.displays[state.mouse_display];
  const double radius = probe_corner_radius(cached_pixel_buffer(display), display.info.scale, hit->rect);

  hover.mode = mode;
  hover.from_rect = from;
  hover.start_time = t_now;
  hover.display_index = state.mouse_display;
  hover.window_index = hit->window_index;
  hover.rect = hit->rect;
  hover.corner_radius = radius;

  if (!state.animating) {
    state.animating = true;
    schedule_highlight_tick();
  }
}

void schedule_highlight_tick() { Service<Timers>::get().schedule_once(kHighlightTick, highlight_animation_tick); }

void highlight_animation_tick() {
  bool again = false;
  {
    auto slot = overlay_slot().try_borrow_mut();
    if (!slot) {
      // A handler holds the state: try again on the next tick rather than
      // leave `animating` set with no tick to clear it.
      schedule_highlight_tick();
      return;
    }
    if (slot->value()) {
      OverlayState& state = **slot;
      if (state.hover.mode == HoverMode::None) {
        state.animating = false;
      } else {
        state.animating = highlight_progress(state.hover.start_time, now()) < 1;
      }
      again = state.animating;
    }
  }
  redraw_overlay_views();
  if (again) schedule_highlight_tick();
}

}  // namespace kv
