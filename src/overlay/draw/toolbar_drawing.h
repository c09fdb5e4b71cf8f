// The toolbar over the selection display: its two panels, the 19 buttons
// with their selected and hovered fills and symbols (or the colour dot), the
// colour popup while it is open, and the tooltip of the button under the
// pointer.
#pragma once

#include "base/geometry.h"

class QPainter;

namespace kv {

struct OverlayState;

// Nothing when the state has no toolbar layout.
void draw_toolbar(QPainter& painter, const OverlayState& state, Rect bounds);

}  // namespace kv
