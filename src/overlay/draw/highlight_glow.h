// The glow around the highlighted window: the window's rounded outline
// filled in the accent colour with two soft shadows (blur 48 and 14), of
// which only the part outside the outline shows.
#pragma once

#include "base/geometry.h"

class QPainter;

namespace kv {

// Draws the glow of the rounded rectangle `rect` (corner `radius`) at
// `alpha`, clipped to `bounds` less the rectangle itself. The blurred
// shapes are made at a low resolution (they have no sharp detail) and kept
// for the last few rectangle sizes, so a glide redraws from the cache.
void draw_highlight_glow(QPainter& painter, Rect bounds, Rect rect, double radius, double alpha);

}  // namespace kv
