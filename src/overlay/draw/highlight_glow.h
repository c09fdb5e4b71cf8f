// The glow around the highlighted window: the window's rounded outline
// filled in the accent colour with two soft shadows (blur 48 and 14), of
// which only the part outside the outline shows.
#pragma once

#include "base/geometry.h"

class QPainter;

namespace kv {

// Draws the glow of the rounded rectangle `rect` (corner `radius`) at
// `alpha`, inside `bounds` and outside the rectangle itself. The blurred
// shapes are made once and kept: for a large rectangle as size-free pieces
// (corners and an edge profile) per radius and device scale, so that a
// glide, whose size changes every frame, draws from the cache and touches
// only the pixels around the outline; for a small one as one low-resolution
// image per size.
void draw_highlight_glow(QPainter& painter, Rect bounds, Rect rect, double radius, double alpha);

}  // namespace kv
