// The displays and the windows a capture freezes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/capture_types.h"
#include "platform/window_list.h"

namespace kv {

// Every display, in screen order; empty without a display.
std::vector<DisplayInfo> list_displays();
// The height of the first screen, 0 without one.
double primary_screen_height();
// The windows the overlay can pick, front-most first; none when the
// window system tells no windows at all.
std::optional<std::vector<WindowInfo>> list_capture_windows();
// The window-list rules on their own, for a list already read.
std::vector<WindowInfo> filter_capture_windows(const std::vector<WindowListEntry>& entries, int64_t own_pid);

}  // namespace kv
