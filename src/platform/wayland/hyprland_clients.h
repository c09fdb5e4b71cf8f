// Hyprland's windows (its IPC's `j/clients` answer, JSON) read as the
// window list, with its monitors (`j/monitors`) telling which workspaces
// show: every visible window, front-most first, with its rectangle in
// layout points, its class (the app id) and its title.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/window_list.h"

namespace kv {

// None when either answer is not what Hyprland sends (not JSON, not an
// array). Windows that are unmapped, hidden or on workspaces no monitor
// shows are left out. Hyprland tells no stacking order: a shown special
// workspace's windows come first, then on each workspace its full-screen
// window, its floating ones, its tiled ones, each most recently focused
// first.
std::optional<std::vector<WindowListEntry>> windows_of_hyprland(std::string_view clients_json,
                                                                std::string_view monitors_json);

}  // namespace kv
