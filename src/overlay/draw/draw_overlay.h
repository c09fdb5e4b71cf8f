// Drawing one overlay view over its frozen screenshot.
#pragma once

#include <cstdint>

#include "base/geometry.h"

class QPainter;

namespace kv {

struct OverlayState;

// The dim layer over the frozen screen outside the selection: black at this
// opacity.
inline constexpr double kOverlayDimAlpha = 0.42;

// Draws what lies over display `display`'s frozen image, in layers: the dim
// layer with its hole, the highlight of the window under the pointer with
// its label, the selection (marks, typed text, border, handles, size label,
// toolbar, colour popup, tooltip), then on the display under the mouse the
// measure lines, the magnifier, the hint and the notice. The painter's
// origin is the display's top-left corner, in points, y down; `bounds` is
// normally (0, 0, display width, display height). Reads the state only
// (drawing may fill the display's pixel cache and the icon and symbol
// caches); the clock gives the highlight's easing. A display index out of
// range is a broken invariant.
void draw_overlay(const OverlayState& state, uint64_t display, QPainter& painter, Rect bounds);
// The same at the clock reading `now`: a frame drawn in pieces gives each
// piece the same moment.
void draw_overlay(const OverlayState& state, uint64_t display, QPainter& painter, Rect bounds, double now);

}  // namespace kv
