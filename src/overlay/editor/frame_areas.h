// What each part of an overlay view's frame covers, and which areas differ
// between two frames, so that a view repaints only those: the old and new
// highlight, the selection with its marks and label, the toolbar, the
// measure lines, the loupe, the hint and the notice. Plain arithmetic on the
// state, sharing the drawing's placement rules (frame_geometry.h); the
// sizes of texts come from the views.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "overlay/editor/frame_parts.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// The size of a text as the overlay views draw it (the bold interface font
// at `size` points).
class OverlayTextMetrics {
 public:
  virtual ~OverlayTextMetrics() = default;
  virtual Size text_size(std::string_view text, double size) const = 0;
};

// The parts of display d's frame at the clock reading `now`.
FrameLayout frame_layout(const OverlayState& state, uint64_t d, double now, const OverlayTextMetrics& metrics);

// The areas of a view of `bounds` to paint again when it shows `before` and
// must show `after`: all of it when the dim layer comes or goes, else the
// old and new areas of each part that appeared, went or changed, cut to the
// view. Nothing when both frames look the same.
std::vector<Rect> changed_areas(const FrameLayout& before, const FrameLayout& after, Rect bounds);

}  // namespace kv
