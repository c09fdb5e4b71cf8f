// sway's window tree (its IPC's GET_TREE answer, JSON) read as the
// window list: every visible window, front-most first, with its content's
// rectangle in layout points, its app id (the X11 class for XWayland
// windows) and its title.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/window_list.h"

namespace kv {

// None when `json` is not a tree sway could have sent (not JSON, or no
// object at its root). Windows that are not visible (other workspaces,
// the scratchpad, hidden tabs) are left out; a workspace's full-screen
// window comes first, then its floating windows top to bottom, then its
// tiled ones.
std::optional<std::vector<WindowListEntry>> windows_of_sway_tree(std::string_view json);

}  // namespace kv
