// The desktop's active window under X11, as the window manager publishes
// it (_NET_ACTIVE_WINDOW), over Qt's own X connection.
#pragma once

#include "platform/active_window.h"

namespace kv {

class QtActiveWindow : public ActiveWindow {
 public:
  // None without an X11 display or a window manager that publishes it.
  std::optional<Id> active_window() override;
  // Asks the window manager to activate the window, as a pager would.
  void activate_window(Id window) override;
};

}  // namespace kv
