// Waiting until windows the program has just hidden are off the screen, so
// that a screenshot taken next shows what lay beneath them.
#pragma once

#include <functional>

#include "base/geometry.h"

namespace kv {

class ScreenSettle {
 public:
  virtual ~ScreenSettle() = default;
  // Runs `fn` once from the main loop, after the window system has handled
  // the hiding of windows asked for so far and what they covered in `area`
  // (capture coordinates, points) has been drawn again, or after a short
  // bound when something keeps drawing there.
  virtual void after_area_redrawn(Rect area, std::function<void()> fn) = 0;
};

}  // namespace kv
