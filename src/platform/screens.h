// Displays and the pointer, in screen coordinates: points, origin at the
// bottom-left corner of the first screen, y upward.
#pragma once

#include <optional>
#include <vector>

#include "base/geometry.h"

namespace kv {

struct ScreenInfo {
  Rect frame;          // the whole display
  Rect visible_frame;  // less panels and docks
  double backing_scale_factor = 1;  // device pixels per point
};

class Screens {
 public:
  virtual ~Screens() = default;
  // Every display, the first one holding the origin; empty without a display.
  virtual std::vector<ScreenInfo> screens() const = 0;
  // The first display (the primary one); none without a display.
  virtual std::optional<ScreenInfo> main_screen() const = 0;
  virtual Point mouse_location() const = 0;
};

}  // namespace kv
