// Scrolling capture: a tall image of content the user scrolls through.
#pragma once

#include "base/geometry.h"

namespace kv {

// Starts a scrolling capture of `rect` (capture coordinates, points) on a
// display of `scale` device pixels per point; nothing while one runs.
void start_scroll_capture(Rect rect, double scale);

// Ends the running scrolling capture: its tall image is copied and pinned.
// Nothing without one.
void finish_scroll_capture();

}  // namespace kv
