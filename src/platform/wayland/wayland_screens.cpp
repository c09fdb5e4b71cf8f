/*
 * Gives the compositor's outputs as the screens, with the first as main, and the pointer's last
 * seen place, else the middle of the main screen.
 */
#include "platform/wayland/wayland_screens.h"

#include "platform/wayland/wayland_display.h"

namespace kv {

std::vector<ScreenInfo> WaylandScreens::screens() const { return screens_of(display_.outputs()); }

std::optional<ScreenInfo> WaylandScreens::main_screen() const {
  std::vector<ScreenInfo> all = screens();
  // With no outputs there is no main screen, and the pointer falls back to (0, 0).
  if (all.empty()) return std::nullopt;
  return all.front();
}

Point WaylandScreens::mouse_location() const {
  if (pointer_) return *pointer_;
  const std::optional<ScreenInfo> main = main_screen();
  if (!main) return {0, 0};
  // For a 1920×1080 frame at (0, 0), this gives (960, 540).
  return {main->frame.x + main->frame.width / 2, main->frame.y + main->frame.height / 2};
}

}  // namespace kv
