// Changes in an area of the screen, from X DAMAGE on the root window (Qt's
// own X connection): what the scrolling capture takes its frames on.
#pragma once

#include "platform/area_changes.h"
#include "platform/x11/screen_map.h"

namespace kv {

class QtX11AreaChanges : public AreaChanges {
 public:
  explicit QtX11AreaChanges(ScreenMapProvider screen_map) : screen_map_(std::move(screen_map)) {}
  std::unique_ptr<AreaWatch> watch_area(Rect area, std::function<void()> changed) override;

 private:
  ScreenMapProvider screen_map_;
};

}  // namespace kv
