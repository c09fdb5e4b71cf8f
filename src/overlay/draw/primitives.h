// The small drawing operations the overlay, the composed image and the
// self-test pictures share. Every painter here is in points, origin top-left,
// y downward; its transform maps points to device pixels. All text is the
// bold interface font.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "overlay/editor/frame_geometry.h"
#include "overlay/editor/overlay_state.h"

class QImage;
class QPainter;

namespace kv {

// The fill of every pill and panel of the overlay.
inline constexpr Rgba dark_panel_color{0.11, 0.11, 0.12, 0.94};
// The colour of the window highlight and of selected buttons.
inline constexpr Rgba accent_color{0, 0.478, 1, 1};
inline constexpr Rgba kWhite{1, 1, 1, 1};
inline constexpr Rgba kBlack{0, 0, 0, 1};

QColor to_qcolor(Rgba c);
inline Rgba with_alpha(Rgba c, double alpha) { return {c.red, c.green, c.blue, alpha}; }

// A pen of `width` points. Unless told otherwise: butt caps and miter joins
// (miter limit 10), the usual defaults of vector drawing, not Qt's.
QPen make_pen(Rgba color, double width, Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin);

// A path that fills by the non-zero winding rule (QPainterPath's own default
// is odd-even).
QPainterPath winding_path();

// Whether drawing within `rect` (points) can change a pixel of the painter's
// image: false when it lies wholly outside the image or the clip. A frame
// drawn in bands skips what lies in other bands. Other devices: true.
bool painter_may_touch(const QPainter& painter, Rect rect);

// Draws `text` at `size` points, fractions of a point included, with its
// top-left corner at (x, y); each line feed starts a new line one line
// height lower.
void draw_text(QPainter& painter, std::string_view text, Rgba color, double x, double y, double size);

// The width (widest line) and height (lines x line height) `text` takes;
// the empty text measures as one space. Recent texts are remembered.
Size measure_text(std::string_view text, double size);

// Draws `image` upright (its first row at the top) so that it fills
// `rect` exactly, with the painter's current smoothing (callers turn it off
// to enlarge pixels as blocks).
void draw_image_flipped(QPainter& painter, Rect rect, const QImage& image);

// Adds one closed rounded-rectangle subpath; the radius is capped at half
// the shorter side (a capsule, or a circle for a square).
void add_rounded_rect_path(QPainterPath& path, Rect rect, double radius);
QPainterPath rounded_rect_path(Rect rect, double radius);

// Strokes one smoothed path through the points with the painter's pen: one
// point is a dot, two a segment, more a curve through the midpoints that
// ends at the last point.
void stroke_smooth_path(QPainter& painter, const std::vector<Point>& points);

// Draws `text` in white in a dark capsule wanted at (x, y), kept 4 points
// inside `bounds`; returns the capsule's rectangle.
Rect draw_label_pill(QPainter& painter, std::string_view text, Rect bounds, double x, double y, double size);

// The pill's rectangle without drawing it: label_pill_rect (frame_geometry.h).

}  // namespace kv
