// Asking every overlay view to draw again.
#pragma once

namespace kv {

// Asks each view of the open overlay to redraw; nothing without an
// overlay. Takes the overlay slot for reading, so callers must not hold it.
void redraw_overlay_views();

}  // namespace kv
