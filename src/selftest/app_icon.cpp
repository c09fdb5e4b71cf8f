/*
 * Draws the application icon with Qt painting onto a fresh bitmap for each size in kAppIconSizes
 * and writes each as a PNG. draw_icon maps canvas units through IconGrid, rounding the square's
 * edges to pixel boundaries and placing the bracket strokes so that whole-pixel widths cover whole
 * pixels. The gradient is clipped to the rounded square. run_make_icon creates the folder first
 * and stops at the first size that fails.
 */
#include "selftest/app_icon.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/files.h"
#include "base/text.h"
#include "image/bitmap_context.h"
#include "image/bitmap_painter.h"
#include "image/image_file.h"

namespace kv {
namespace {

constexpr double kCornerRadius = 185;
constexpr Rect kSquare{100, 100, 824, 824};
constexpr Rect kDot{434, 434, 156, 156};
constexpr double kBracketWidth = 58;

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); }

// Start, corner and end of each bracket.
constexpr Point kBrackets[4][3] = {
    {{270, 420}, {270, 270}, {420, 270}},  // lower left
    {{754, 420}, {754, 270}, {604, 270}},  // lower right
    {{270, 604}, {270, 754}, {420, 754}},  // upper left
    {{754, 604}, {754, 754}, {604, 754}},  // upper right
};

void draw_icon(QPainter& p, int side) {
  const IconGrid g(side);
  // The square is symmetric about the centre: its left and top edges are
  // the canvas's 100, its right and bottom the canvas's 924.
  const double near = IconGrid::edge(g.x(kSquare.x)), far = IconGrid::edge(g.x(kSquare.x + kSquare.width));
  // At side 16 the unit is 1/64, so near = round(1.5625) = 2 and far = round(14.4375) = 14, and
  // the square covers 12 x 12 whole pixels.
  const Rect square{near, near, far - near, far - near};
  QPainterPath shape;
  add_icon_shape_path(shape, square, kCornerRadius * g.unit);
  p.fillPath(shape, rgb(0.2, 0.15, 0.6));

  p.save();
  p.setClipPath(shape);
  // From the light stop at the top of the square to the dark one at its
  // bottom, nothing beyond either end.
  QLinearGradient gradient(0, square.y, 0, square.max_y());
  gradient.setColorAt(0, rgb(0.42, 0.4, 1));
  gradient.setColorAt(1, rgb(0.16, 0.1, 0.52));
  p.fillRect(QRectF(square.x, square.y, square.width, square.height), gradient);
  p.restore();

  const double width = g.stroke_width(kBracketWidth);
  QPen pen(rgb(1, 1, 1), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const auto& b : kBrackets) {
    QPainterPath bracket;
    // Each bracket point goes through line(). At side 16 the 58-unit stroke becomes max(1,
    // round(0.906)) = 1 pixel, which is odd, so x 270 maps to 4.21875 and then to floor 4 + 0.5 =
    // 4.5, a pixel centre.
    auto at = [&](Point c) { return QPointF(IconGrid::line(g.x(c.x), width), IconGrid::line(g.y(c.y), width)); };
    bracket.moveTo(at(b[0]));
    bracket.lineTo(at(b[1]));
    bracket.lineTo(at(b[2]));
    p.drawPath(bracket);
  }

  p.setPen(Qt::NoPen);
  p.setBrush(rgb(1, 0.36, 0.33));
  // The dot is not fitted to the grid. Its top edge is g.y of the dot's upper canvas edge (434 +
  // 156), because y is flipped.
  p.drawEllipse(QRectF(g.x(kDot.x), g.y(kDot.y + kDot.height), kDot.width * g.unit, kDot.height * g.unit));
}

}  // namespace

void add_icon_shape_path(QPainterPath& path, Rect r, double radius) {
  path = QPainterPath();
  path.setFillRule(Qt::WindingFill);
  path.addRoundedRect(QRectF(r.x, r.y, r.width, r.height), radius, radius);
}

double IconGrid::edge(double pixels) { return std::round(pixels); }

double IconGrid::line(double pixels, double width) {
  // The width is truncated to an integer for the parity test, so a width already rounded by
  // stroke_width gives the intended odd or even case.
  return static_cast<int64_t>(width) % 2 ? std::floor(pixels) + 0.5 : std::round(pixels);
}

double IconGrid::stroke_width(double canvas_width) const { return std::max(1.0, std::round(canvas_width * unit)); }

bool render_app_icon(const std::string& folder, const std::string& name, int side) {
  auto bitmap = create_bitmap_context(side, side);
  if (!bitmap) return false;
  draw_icon(bitmap_painter(*bitmap), side);
  ImageRef image = bitmap->make_image();
  // The bitmap is released as soon as its image is made, before the file is written.
  bitmap.reset();
  if (!image) return false;
  return write_image_file(image, join_path(folder, name + ".png")).ok();
}

int run_make_icon(const std::string& folder) {
  if (create_folders(folder, 0777) != 0) return 1;
  for (const AppIconSize& size : kAppIconSizes)
    if (!render_app_icon(folder, size.name, size.side)) return 1;
  return 0;
}

}  // namespace kv
