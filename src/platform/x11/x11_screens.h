// Displays listed straight from the X server (see monitor_screens.h), read
// once, for the modes that run without the GUI toolkit; with the screen
// map the X11 capture converts through.
#pragma once

#include <vector>

#include "platform/screens.h"
#include "platform/x11/screen_map.h"

namespace kv {

class XConnection;

class X11Screens final : public Screens {
 public:
  // Reads the monitors of the connection's screen (its whole root window
  // when RandR reports none).
  explicit X11Screens(XConnection& connection);

  std::vector<ScreenInfo> screens() const override { return screens_; }
  std::optional<ScreenInfo> main_screen() const override;
  // This listing does not follow the pointer: always the origin.
  Point mouse_location() const override { return {}; }

  ScreenMapProvider provider() const {
    return [map = map_] { return map; };
  }

 private:
  std::vector<ScreenInfo> screens_;
  ScreenMap map_;
};

}  // namespace kv
