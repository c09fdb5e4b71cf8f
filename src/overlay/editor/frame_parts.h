// The parts of one overlay view's frame: where each may paint and a
// fingerprint of how it looks (made by frame_layout, frame_areas.h).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"

namespace kv {

struct FramePart {
  enum Kind : uint8_t { Hole, Highlight, Selection, Toolbar, Measure, Loupe, Hint, Notice };
  Kind kind = Hole;
  // Every pixel the part may paint lies in these (view points). While an
  // animation runs they hold all of it, whatever moment is drawn.
  std::vector<Rect> areas;
  // Everything the part's pixels depend on, reduced to one number: equal
  // looks in equal areas paint equal pixels.
  uint64_t look = 0;
};

struct FrameLayout {
  bool dimmed = false;  // the dim layer covers the view
  std::vector<FramePart> parts;
};

}  // namespace kv
