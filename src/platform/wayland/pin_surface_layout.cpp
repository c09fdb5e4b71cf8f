#include "platform/wayland/pin_surface_layout.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

int64_t whole(double v) { return saturating_i64(round_half_away(v)); }

}  // namespace

PinSurfaceLayout pin_surface_layout(const std::vector<WaylandOutput>& outputs, Rect frame, double margin) {
  return pin_surface_layout_on(outputs, frame, margin, output_for_frame(outputs, frame));
}

PinSurfaceLayout pin_surface_layout_on(const std::vector<WaylandOutput>& outputs, Rect frame, double margin,
                                       size_t output) {
  PinSurfaceLayout out;
  if (outputs.empty()) return out;
  out.output = output < outputs.size() ? output : 0;
  const WaylandOutput& o = outputs[out.output];
  const double s = o.scale() > 0 ? o.scale() : 1;
  const Rect l = logical_rect_of(outputs, frame);
  // The pin in the output's device pixels.
  const int64_t px = whole((l.x - o.logical.x) * s), py = whole((l.y - o.logical.y) * s);
  const int64_t pw = std::max<int64_t>(whole(l.width * s), 1), ph = std::max<int64_t>(whole(l.height * s), 1);
  const int64_t m = std::max<int64_t>(whole(margin * s), 0);
  // The surface starts at the whole point at or before the shadow's edge,
  // and ends at the whole point at or after it.
  int64_t left = saturating_i64(std::floor((px - m) / s)), top = saturating_i64(std::floor((py - m) / s));
  int64_t right = saturating_i64(std::ceil((px + pw + m) / s));
  int64_t bottom = saturating_i64(std::ceil((py + ph + m) / s));
  // Cut to the output; at least a point, at its nearest edge.
  const int64_t ow = std::max<int64_t>(whole(o.logical.width), 1), oh = std::max<int64_t>(whole(o.logical.height), 1);
  left = std::clamp<int64_t>(left, 0, ow - 1), top = std::clamp<int64_t>(top, 0, oh - 1);
  right = std::clamp<int64_t>(right, left + 1, ow), bottom = std::clamp<int64_t>(bottom, top + 1, oh);
  out.surface = {left, top, right - left, bottom - top};
  out.buffer_width = whole(out.surface.width * s);
  out.buffer_height = whole(out.surface.height * s);
  const int64_t bx = whole(left * s), by = whole(top * s);
  out.pin = {px - bx, py - by, pw, ph};
  // Clicks: every point of the surface the pin touches.
  const int64_t ix0 = std::clamp<int64_t>(saturating_i64(std::floor((px - bx) / s)), 0, out.surface.width);
  const int64_t iy0 = std::clamp<int64_t>(saturating_i64(std::floor((py - by) / s)), 0, out.surface.height);
  const int64_t ix1 = std::clamp<int64_t>(saturating_i64(std::ceil((px - bx + pw) / s)), ix0, out.surface.width);
  const int64_t iy1 = std::clamp<int64_t>(saturating_i64(std::ceil((py - by + ph) / s)), iy0, out.surface.height);
  out.input = {ix0, iy0, ix1 - ix0, iy1 - iy0};
  return out;
}

PinSurfaceLayout widened_layout(const PinSurfaceLayout& layout, const WholeRect& shown, double scale) {
  const WholeRect& a = layout.surface;
  if (shown.width <= 0 || shown.height <= 0) return layout;
  const int64_t left = std::min(a.x, shown.x), top = std::min(a.y, shown.y);
  const int64_t right = std::max(a.x + a.width, shown.x + shown.width);
  const int64_t bottom = std::max(a.y + a.height, shown.y + shown.height);
  PinSurfaceLayout out = layout;
  out.surface = {left, top, right - left, bottom - top};
  const double s = scale > 0 ? scale : 1;
  out.buffer_width = whole(out.surface.width * s);
  out.buffer_height = whole(out.surface.height * s);
  // The pin stays at its device pixels: only the surface's corner moved.
  out.pin.x += whole(a.x * s) - whole(left * s);
  out.pin.y += whole(a.y * s) - whole(top * s);
  out.input.x += a.x - left;
  out.input.y += a.y - top;
  return out;
}

}  // namespace kv
