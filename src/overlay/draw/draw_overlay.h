// Drawing one overlay view over its frozen screenshot.
#pragma once

#include <cstdint>

#include "base/geometry.h"

class QPainter;

namespace kv {

struct OverlayState;

// Draws what lies over display `display`'s frozen image: the painter's
// origin is the display's top-left corner, in points, y down. Reads the
// state only.
void draw_overlay(const OverlayState& state, uint64_t display, QPainter& painter, Rect bounds);

}  // namespace kv
