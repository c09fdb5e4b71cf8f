// Qt's logical coordinates (points, origin at the top-left of the virtual
// desktop) and the X server's root-window pixels. Qt keeps each screen's
// top-left corner at its pixel position and divides the rest of the screen
// by its scale, so each conversion goes through one screen.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <optional>

class QScreen;

namespace kv {

// The root pixel `native` (fractions allowed) as a logical point, through
// the screen that holds it (else the primary screen). Rectangles go through
// the screen that holds their top-left corner, else the one they overlap
// most, else the primary screen.
QPointF qt_point_from_native(QPointF native);

// The root pixels of a logical rectangle: its origin and its size are
// each rounded to whole device pixels, half away from zero, so a rectangle
// of a given size in device pixels keeps that size wherever it lies.
QRect native_rect_from_qt(const QRectF& r);

// A rectangle of root pixels as a logical one (the inverse of the above).
QRectF qt_rect_from_native(const QRect& r);

// The screen a logical rectangle goes through (see above); none without
// screens.
QScreen* screen_of_qt_rect(const QRectF& r);

// Where the pointer is, as a logical point to the device pixel; none
// without an X display.
std::optional<QPointF> precise_pointer_position();

}  // namespace kv
