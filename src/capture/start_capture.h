// Freezing the screen: one image per display, all requested at once.
#pragma once

#include <vector>

#include "capture/capture_types.h"
#include "platform/window_list.h"

namespace kv {

// Starts a capture for `intent`, unless one is under way (a capture still
// collecting its images, an open overlay, a scrolling capture). Main thread.
void start_capture(CaptureIntent intent);

bool capture_in_progress();

// Every display, in screen order; empty without a display.
std::vector<DisplayInfo> list_displays();
// The height of the first screen, 0 without one.
double primary_screen_height();
// The windows the overlay can pick, front-most first.
std::vector<WindowInfo> list_capture_windows();
// The window-list rules on their own, for a list already read.
std::vector<WindowInfo> filter_capture_windows(const std::vector<WindowListEntry>& entries, int64_t own_pid);

// A capture whose images have not all arrived by then ends as failed.
constexpr double kCaptureTimeoutSeconds = 5.0;

inline constexpr const char* kCaptureFailedMessage =
    "Couldn't capture the screen. Check Screen Recording permission.";

}  // namespace kv
