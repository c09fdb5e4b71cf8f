// Small geometry helpers shared by the overlay's handlers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/fatal.h"
#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"
#include "platform/events.h"

namespace kv {

// v limited to [lo, hi] as min(hi, max(lo, v)): never undefined, even for
// an empty range (then hi wins).
inline double clamp_to(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

inline Point clamp_into(Point p, Rect r) {
  return {clamp_to(p.x, r.x, r.x + r.width), clamp_to(p.y, r.y, r.y + r.height)};
}

// The rectangle with corners a and b.
inline Rect rect_between(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// The far corner of the square from `start` toward `q`: its side is the
// larger of the two distances; a difference of zero counts as positive.
inline Point square_corner(Point start, Point q) {
  const double dx = q.x - start.x, dy = q.y - start.y;
  const double side = std::max(std::fabs(dx), std::fabs(dy));
  return {start.x + (dx < 0 ? -side : side), start.y + (dy < 0 ? -side : side)};
}

// `r` moved (never shrunk below its size, never grown) so that it lies
// inside a display of `size`: too large a side is cut to the display's.
inline Rect keep_inside(Rect r, Size size) {
  const double w = std::min(r.width, size.width), h = std::min(r.height, size.height);
  return {clamp_to(r.x, 0, size.width - w), clamp_to(r.y, 0, size.height - h), w, h};
}

// The frame size of display d in points; an index outside the list is a
// broken invariant.
inline Size display_size(const OverlayState& state, uint64_t d) {
  if (d >= state.displays.size()) fatal("overlay display index out of range");
  const DisplayInfo& info = state.displays[d].info;
  return {info.frame_width, info.frame_height};
}

inline bool shift_held(uint64_t modifier_flags) { return (modifier_flags & kModifierShift) != 0; }
inline bool command_held(uint64_t modifier_flags) { return (modifier_flags & kModifierCommand) != 0; }

}  // namespace kv
