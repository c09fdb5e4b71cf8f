// The displays are the compositor's outputs (see output_layout.h). A Wayland
// client sees the pointer only over its own surfaces: its place is where
// the pointer last was over one of them, else the middle of the first
// output.
#pragma once

#include <optional>

#include "platform/screens.h"

namespace kv {

class WaylandDisplay;

class WaylandScreens : public Screens {
 public:
  explicit WaylandScreens(const WaylandDisplay& display) : display_(display) {}
  std::vector<ScreenInfo> screens() const override;
  std::optional<ScreenInfo> main_screen() const override;
  Point mouse_location() const override;
  // The pointer is over one of the program's surfaces, here (screen
  // coordinates).
  void pointer_seen_at(Point screen) { pointer_ = screen; }

 private:
  const WaylandDisplay& display_;
  std::optional<Point> pointer_;
};

}  // namespace kv
