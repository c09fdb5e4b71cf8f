// Being told when what the screen shows in an area may have changed, so
// that the area is captured again only then.
#pragma once

#include <functional>
#include <memory>

#include "base/geometry.h"

namespace kv {

class AreaWatch {
 public:
  virtual ~AreaWatch() = default;
  // Arms the watch again: the next change from now on is reported. Call it
  // just before each capture of the area, so that whatever is drawn after
  // the capture was taken is reported, and nothing drawn before is.
  virtual void rearm() = 0;
};

class AreaChanges {
 public:
  virtual ~AreaChanges() = default;
  // Watches `area` (capture coordinates, points): `changed` runs once from
  // the main loop when something is drawn there after the watch was made,
  // then not again until rearm(). None when the window system cannot tell.
  // Dropping the watch ends it.
  virtual std::unique_ptr<AreaWatch> watch_area(Rect area, std::function<void()> changed) = 0;
};

}  // namespace kv
