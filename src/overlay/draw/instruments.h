// What the display under the mouse shows over everything else: the ruler's
// measure lines, the magnifier loupe while a new selection is dragged, the
// hint while nothing is selected, and the notice.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/geometry.h"
#include "overlay/editor/frame_geometry.h"
#include "overlay/editor/overlay_state.h"

class QPainter;

namespace kv {

void draw_instruments(QPainter& painter, const OverlayState& state, uint64_t display, Rect bounds);

// hint_text and loupe_origin, shared with the repaint areas: frame_geometry.h.

}  // namespace kv
