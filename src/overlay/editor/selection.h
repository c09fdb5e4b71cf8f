// The selection's handles and its snapping to device pixels.
#pragma once

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// The handle under (x, y): corners first, then edge midpoints (each a
// 14 x 14 pt square), then 4 pt bands along the edges. None without a
// selection or when nothing is hit.
SelectionHandle hit_selection_handle(const OverlayState& state, Point p);

// The rectangle with each edge rounded (half away from zero) to a device
// pixel at `scale`; the far edges are rounded on their own.
Rect snap_rect_to_pixels(Rect r, double scale);

// Snaps the selection to device pixels of the selection display.
void snap_selection_to_pixels(OverlayState& state);

}  // namespace kv
