// Small geometry helpers shared by the overlay's handlers.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/fatal.h"
#include "base/geometry.h"
#include "overlay/mod/overlay_state.h"
#include "platform/events.h"

namespace kv {

// v limited to [lo, hi] as min(hi, max(lo, v)): never undefined, even for
// an empty range (then hi wins).
inline double clamp_to(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

inline Point clamp_into(Point p, Rect r) {
  return {clamp_to(p.x, r.x, r.x + r.width), clamp_to(p.y, r.y, r.y + r.height)};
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
