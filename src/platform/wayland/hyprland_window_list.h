// The window list from Hyprland's IPC (the request socket of the instance
// in HYPRLAND_INSTANCE_SIGNATURE), read afresh for each capture. Without
// Hyprland there is no list, and the overlay picks no windows.
#pragma once

#include <string>

#include "platform/window_list.h"

namespace kv {

class HyprlandWindowList final : public WindowList {
 public:
  // `socket`: the instance's request socket; empty when Hyprland does not
  // run.
  explicit HyprlandWindowList(std::string socket) : socket_(std::move(socket)) {}

  // The request socket of the running instance: under XDG_RUNTIME_DIR, or
  // where older Hyprlands put it (/tmp/hypr), there only in a folder of the
  // user's own. Empty when none is found.
  static std::string find_socket();

  // None without Hyprland, or when it does not answer within a fraction of
  // a second.
  std::optional<std::vector<WindowListEntry>> on_screen_windows() const override;

 private:
  std::string socket_;
};

}  // namespace kv
