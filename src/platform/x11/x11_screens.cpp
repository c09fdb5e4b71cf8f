/*
 * Builds the listing once, in the constructor, from RandR monitors that fall back to an empty
 * list. Both the ScreenInfo list and the screen map come from the same logical screens, so they
 * always agree.
 */
#include "platform/x11/x11_screens.h"

#include "platform/x11/monitor_screens.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x_connection.h"

namespace kv {

X11Screens::X11Screens(XConnection& connection) {
  const std::vector<X11Monitor> monitors =
      read_x11_monitors(connection.get(), connection.root()).value_or(std::vector<X11Monitor>{});
  const std::vector<LogicalScreen> logical = monitor_screens(
      monitors, connection.screen()->width_in_pixels, connection.screen()->height_in_pixels);
  screens_ = screen_infos(logical);
  map_ = build_screen_map(logical, monitors);
}

std::optional<ScreenInfo> X11Screens::main_screen() const {
  if (screens_.empty()) return std::nullopt;
  // The first entry, in the order screen_infos produced.
  return screens_.front();
}

}  // namespace kv
