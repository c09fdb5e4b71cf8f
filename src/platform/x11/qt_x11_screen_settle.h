// Waiting, on Qt's own X connection, until what windows of the program
// covered has been drawn again after they were hidden, so that a
// screenshot taken next shows no trace of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/screen_settle.h"
#include "platform/x11/qt_x11_damage.h"
#include "platform/x11/screen_map.h"

namespace kv {

// Where a window of the program lies on the root window (a hidden window
// keeps its place); none without an X connection or such a window.
std::optional<RootArea> x11_window_area(uint64_t window);

// Runs `fn` from the event loop once the server has handled every request
// made so far (the hiding of windows among them) and nothing has been drawn
// in `areas` for a short quiet time, but no later than a small upper bound.
// The event loop runs meanwhile (the program's own windows beneath repaint
// too). Without areas, an X connection or the DAMAGE extension, `fn` runs
// as soon as the server has handled the requests.
void after_areas_redrawn(std::vector<RootArea> areas, std::function<void()> fn);

// The screen settle over after_areas_redrawn, with areas in points turned
// into root pixels through the screen map.
class QtX11ScreenSettle : public ScreenSettle {
 public:
  explicit QtX11ScreenSettle(ScreenMapProvider screen_map) : screen_map_(std::move(screen_map)) {}
  void after_area_redrawn(Rect area, std::function<void()> fn) override;

 private:
  ScreenMapProvider screen_map_;
};

}  // namespace kv
