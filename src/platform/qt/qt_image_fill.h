// Drawing an image over a whole area, and a border along an area's edge.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace kv {

// Draws `image` stretched over `target` (the painter's points). At its own
// size in device pixels it is copied pixel for pixel; otherwise it is
// smoothed, and when it shrinks to less than half its size each device
// pixel averages the image pixels it covers. Only `image` is read: no copy
// of it is kept.
void draw_image_filling(QPainter& painter, const QRectF& target, const QImage& image);

// A line `width` points wide along the inside of `area`'s edge; the corners
// are covered once.
void draw_border(QPainter& painter, const QRectF& area, double width, const QColor& color);

}  // namespace kv
