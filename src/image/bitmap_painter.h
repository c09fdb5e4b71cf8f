// Drawing into an offscreen bitmap with QPainter: origin at the top-left
// corner, y downward, in pixels.
#pragma once

#include <QPainter>

#include "image/bitmap_context.h"

namespace kv {

// The bitmap's painter, made on first use (antialiased, smooth image
// scaling) and ended when the bitmap makes an image or goes.
QPainter& bitmap_painter(BitmapContext& bitmap);

}  // namespace kv
