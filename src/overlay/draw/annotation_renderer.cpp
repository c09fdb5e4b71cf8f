/*
 * Draws annotations with QPainter in point coordinates and builds the cropped selection image.
 * compose_selection_image clips the selection, in device pixels, to the screenshot, then either
 * shares the screenshot's bytes when there are no annotations or copies the crop into a bitmap
 * context and paints each annotation over it through draw_annotation, which dispatches on the
 * kind. Only pixelation reads the screenshot and scale.
 */
#include "overlay/draw/annotation_renderer.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "image/bitmap_painter.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/overlay_geometry.h"

namespace kv {
namespace {

constexpr double kArrowHalfAngle = 0.45;  // radians
constexpr double kMarkerAlpha = 0.4;

int64_t device_round(double v) { return saturating_i64(round_half_away(v)); }

// The part of `r` that lies on an image of w x h pixels.
DeviceRect intersect_image(DeviceRect r, int64_t w, int64_t h) {
  // The result is clipped to 0..w by 0..h, and an empty one has zero width, which callers test.
  // With x -30 and width 100 on an image 50 wide, -30 > 50 - 100, so x1 is 50 and the result spans
  // 0 to 50.
  const int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
  // Far edges without overflow: the sizes are at least 1 here.
  const int64_t x1 = r.x > w - r.width ? w : r.x + r.width;
  const int64_t y1 = r.y > h - r.height ? h : r.y + r.height;
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// A view of part of an image (no copy); the area must lie inside it.
QImage sub_image(const QImage& image, DeviceRect r) {
  // Assumes 4 bytes a pixel; the view borrows the image's bytes and is valid only while that image
  // lives.
  return QImage(image.constBits() + r.y * image.bytesPerLine() + r.x * 4, static_cast<int>(r.width),
                static_cast<int>(r.height), image.bytesPerLine(), image.format());
}

void draw_arrow(QPainter& painter, const Annotation& a) {
  const Point s = a.start, e = a.end;
  const double length = std::hypot(e.x - s.x, e.y - s.y);
  if (!(length >= 1)) return;
  // Width 2 gives a head of 16, capped at 0.6 of the length: a 20-long arrow gets 12.
  const double head = std::min(3 * a.width + 10, 0.6 * length);
  const double angle = std::atan2(e.y - s.y, e.x - s.x);
  // The shaft stops 0.8 of the head short of the tip, so its round cap ends inside the filled head
  // instead of blunting the point.
  stroke_smooth_path(painter, {s, {e.x - 0.8 * head * std::cos(angle), e.y - 0.8 * head * std::sin(angle)}});
  QPainterPath tip = winding_path();
  tip.moveTo(e.x, e.y);
  tip.lineTo(e.x - head * std::cos(angle - kArrowHalfAngle), e.y - head * std::sin(angle - kArrowHalfAngle));
  tip.lineTo(e.x - head * std::cos(angle + kArrowHalfAngle), e.y - head * std::sin(angle + kArrowHalfAngle));
  tip.closeSubpath();
  painter.fillPath(tip, to_qcolor(a.color));
}

// The box shows enlarged blocks of what lies under it: each block the
// average colour of its area, with hard edges. Only the part of the box on
// the image is drawn, from that part's own corner, so that nothing under the
// box stays sharp wherever the box reaches past the image's edges.
void draw_pixelate(QPainter& painter, const Annotation& a, const QImage& screenshot, double scale) {
  const Rect r = rect_between(a.start, a.end);
  const DeviceRect box = device_rect(r, scale);
  if (box.width < 1 || box.height < 1) return;
  if (screenshot.isNull()) return;
  const DeviceRect area = intersect_image(box, screenshot.width(), screenshot.height());
  if (area.width < 1) return;
  // Blocks are 10 points across in device pixels: at scale 2, 20 pixels, so a 105-pixel-wide area
  // shrinks to 5 columns, each averaging 21 pixels.
  const double rounded = round_half_away(10 * scale);
  // A non-positive or NaN rounded size falls back to blocks of 1 pixel.
  const int64_t block = std::max<int64_t>(1, rounded > 0 ? saturating_i64(rounded) : 0);
  const int64_t sw = std::max<int64_t>(1, area.width / block), sh = std::max<int64_t>(1, area.height / block);
  const QImage small = sub_image(screenshot, area).scaled(static_cast<int>(sw), static_cast<int>(sh),
                                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (small.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The target is the clipped area converted back to points, since the painter is already scaled.
  draw_image_flipped(painter,
             {static_cast<double>(area.x) / scale, static_cast<double>(area.y) / scale,
              static_cast<double>(area.width) / scale, static_cast<double>(area.height) / scale},
             small);
}

void draw_numbered_step(QPainter& painter, const Annotation& a) {
  // Width 2 gives a 26-point disc, a white ring inset by 1, and a label 14.3 points high.
  const double d = 3 * a.width + 20;
  const Point c = a.center;
  painter.setPen(Qt::NoPen);
  painter.setBrush(to_qcolor(a.color));
  painter.drawEllipse(QRectF(c.x - d / 2, c.y - d / 2, d, d));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(make_pen(kWhite, 2));
  const double inner = std::max(d - 2, 0.0);
  painter.drawEllipse(QRectF(c.x - d / 2 + 1, c.y - d / 2 + 1, inner, inner));
  const std::string label = std::to_string(a.number);
  const double size = 0.55 * d;
  const Size t = measure_text(label, size);
  // Rec. 601 weights; a colour brighter than 0.7 gets a black label, others white.
  const double luminance = 0.299 * a.color.red + 0.587 * a.color.green + 0.114 * a.color.blue;
  draw_text(painter, label, luminance > 0.7 ? kBlack : kWhite, c.x - t.width / 2, c.y - t.height / 2, size);
}

}  // namespace

DeviceRect device_rect(Rect rect, double scale) {
  // Each field is rounded on its own: x 10.25 and width 5.25 at scale 2 give 21 and 11, ending at
  // 32 though the true far edge, 31, rounds to 31.
  return {device_round(rect.x * scale), device_round(rect.y * scale), device_round(rect.width * scale),
          device_round(rect.height * scale)};
}

void draw_annotation(QPainter& painter, const Annotation& a, const QImage& screenshot, double scale) {
  // save and restore keep one mark's pen, brush and render hints, such as pixelation's smoothing,
  // from reaching the next.
  painter.save();
  painter.setPen(make_pen(a.color, a.width, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  switch (a.kind) {
    case AnnotationKind::Pen:
      stroke_smooth_path(painter, a.points);
      break;
    case AnnotationKind::Marker:
      painter.setPen(make_pen(with_alpha(a.color, kMarkerAlpha), 5 * a.width + 8, Qt::SquareCap, Qt::RoundJoin));
      stroke_smooth_path(painter, a.points);
      break;
    case AnnotationKind::Line:
      stroke_smooth_path(painter, {a.start, a.end});
      break;
    case AnnotationKind::Arrow:
      draw_arrow(painter, a);
      break;
    case AnnotationKind::Rectangle: {
      const Rect r = rect_between(a.start, a.end);
      painter.drawRect(QRectF(r.x, r.y, r.width, r.height));
      break;
    }
    case AnnotationKind::Ellipse: {
      const Rect r = rect_between(a.start, a.end);
      painter.drawEllipse(QRectF(r.x, r.y, r.width, r.height));
      break;
    }
    case AnnotationKind::Text:
      draw_text(painter, a.text, a.color, a.origin.x, a.origin.y, 3.5 * a.width + 10);
      break;
    case AnnotationKind::Pixelate:
      draw_pixelate(painter, a, screenshot, scale);
      break;
    case AnnotationKind::NumberedStep:
      draw_numbered_step(painter, a);
      break;
  }
  painter.restore();
}

ImageRef compose_selection_image(const ImageRef& screenshot, Rect rect, const std::vector<Annotation>& annotations,
                                 double scale) {
  // No image, pixels that are not whole bytes, an empty selection or one entirely off the image
  // give no image.
  if (!screenshot || screenshot->bits_per_pixel() % 8 != 0) return nullptr;
  const DeviceRect wanted = device_rect(rect, scale);
  if (wanted.width < 1 || wanted.height < 1) return nullptr;
  const DeviceRect area = intersect_image(wanted, screenshot->width(), screenshot->height());
  if (area.width < 1) return nullptr;

  if (annotations.empty()) {
    // The crop shares the screenshot's bytes, rows as they are.
    const size_t offset = static_cast<size_t>(area.y) * screenshot->bytes_per_row() +
                          static_cast<size_t>(area.x) * (screenshot->bits_per_pixel() / 8);
    ImageLayout layout{static_cast<uint32_t>(area.width),      static_cast<uint32_t>(area.height),
                       screenshot->bits_per_pixel(),           screenshot->bits_per_component(),
                       screenshot->alpha_info(),               screenshot->byte_order(),
                       screenshot->bytes_per_row()};
    // The pointer aliases the screenshot's buffer and keeps all of it alive for as long as the
    // crop exists.
    std::shared_ptr<const uint8_t[]> bytes(screenshot->shared_bytes(), screenshot->bytes() + offset);
    ImageRef crop = Image::make(layout, std::move(bytes), screenshot->length() - offset);
    return crop->is_bgra_premultiplied() ? crop : image_from_qimage(qimage_of(crop));
  }

  const QImage whole = qimage_of(screenshot);
  if (whole.isNull()) return nullptr;
  auto ctx = create_bitmap_context(static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height));
  if (!ctx) return nullptr;
  // The crop's pixels exactly, then the marks over them.
  for (int64_t y = 0; y < area.height; ++y)
    std::memcpy(ctx->data() + static_cast<size_t>(y) * ctx->bytes_per_row(),
                whole.constScanLine(static_cast<int>(area.y + y)) + area.x * 4, static_cast<size_t>(area.width) * 4);
  QPainter& painter = bitmap_painter(*ctx);
  // Scale, then shift by the crop's corner in points: with area.x 100 at scale 2, a point at x 60
  // lands on crop pixel 120 - 100 = 20.
  painter.scale(scale, scale);
  painter.translate(-static_cast<double>(area.x) / scale, -static_cast<double>(area.y) / scale);
  // Each mark reads the whole screenshot, so a pixelated area at the crop's
  // edge still averages its true neighbours.
  for (const Annotation& a : annotations) draw_annotation(painter, a, whole, scale);
  return ctx->make_image();
}

}  // namespace kv
