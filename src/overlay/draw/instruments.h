// What the display under the mouse shows over everything else: the ruler's
// measure lines, the magnifier loupe while a new selection is dragged, the
// hint while nothing is selected, and the notice.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"

class QPainter;

namespace kv {

void draw_instruments(QPainter& painter, const OverlayState& state, uint64_t display, Rect bounds);

// The hint for the tool and the capture's intent.
std::string_view hint_text(Tool tool, CaptureIntent intent);

// Where the loupe goes for the pointer at `mouse`: beside it, or flipped to
// its left or above it near the right and bottom edges.
Point loupe_origin(Point mouse, Rect bounds);

}  // namespace kv
