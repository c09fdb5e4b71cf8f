#include "selftest/app_icon.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "base/files.h"
#include "base/text.h"
#include "image/bitmap_context.h"
#include "image/bitmap_painter.h"
#include "image/image_file.h"

namespace kv {
namespace {

constexpr double kCanvas = 1024;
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
  // The canvas is y-up; the bitmap's rows go down.
  const double k = side / kCanvas;
  p.setTransform(QTransform(k, 0, 0, -k, 0, side));

  QPainterPath square;
  add_icon_shape_path(square, kSquare);
  p.fillPath(square, rgb(0.2, 0.15, 0.6));

  p.save();
  p.setClipPath(square);
  // From the light stop at the top of the square to the dark one at its
  // bottom, nothing beyond either end.
  QLinearGradient gradient(512, 924, 512, 100);
  gradient.setColorAt(0, rgb(0.42, 0.4, 1));
  gradient.setColorAt(1, rgb(0.16, 0.1, 0.52));
  p.fillRect(QRectF(kSquare.x, 100, kSquare.width, 824), gradient);
  p.restore();

  QPen pen(rgb(1, 1, 1), kBracketWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const auto& b : kBrackets) {
    QPainterPath bracket;
    bracket.moveTo(b[0].x, b[0].y);
    bracket.lineTo(b[1].x, b[1].y);
    bracket.lineTo(b[2].x, b[2].y);
    p.drawPath(bracket);
  }

  p.setPen(Qt::NoPen);
  p.setBrush(rgb(1, 0.36, 0.33));
  p.drawEllipse(QRectF(kDot.x, kDot.y, kDot.width, kDot.height));
}

}  // namespace

void add_icon_shape_path(QPainterPath& path, Rect r) {
  path = QPainterPath();
  path.setFillRule(Qt::WindingFill);
  path.addRoundedRect(QRectF(r.x, r.y, r.width, r.height), kCornerRadius, kCornerRadius);
}

bool render_app_icon(const std::string& folder, const std::string& name, int side) {
  auto bitmap = create_bitmap_context(side, side);
  if (!bitmap) return false;
  draw_icon(bitmap_painter(*bitmap), side);
  ImageRef image = bitmap->make_image();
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
