/*
 * Stretches an image over a rectangle, choosing a pixel copy, smooth sampling or a pre-averaged
 * shrink by comparing device pixels. Also fills a border from four non-overlapping strips.
 */
#include "platform/qt/qt_image_fill.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace kv {

void draw_image_filling(QPainter& p, const QRectF& target, const QImage& image) {
  if (image.isNull() || target.isEmpty()) return;
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Example: a 100-point target at ratio 2 is 200 device pixels, so a 200-pixel image is copied
  // unscaled.
  const int device_w = static_cast<int>(std::lround(target.width() * dpr));
  const int device_h = static_cast<int>(std::lround(target.height() * dpr));
  const QRectF source(0, 0, image.width(), image.height());
  if (device_w == image.width() && device_h == image.height()) {
    // Pixel for pixel.
    p.drawImage(target, image, source);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (device_w * 2 < image.width() || device_h * 2 < image.height()) {
    // Sampling would skip pixels: average them into a picture of the
    // target's size, gone after this drawing.
    const QImage shrunk =
        image.scaled(std::max(device_w, 1), std::max(device_h, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(target, shrunk, QRectF(shrunk.rect()));
  } else {
    p.drawImage(target, image, source);
  }
  p.restore();
}

void draw_border(QPainter& p, const QRectF& a, double w, const QColor& color) {
  // Caps the width at half the smaller side so strips never cross: a 10x4 area asked for 3 gets 2.
  w = std::min({w, a.width() / 2, a.height() / 2});
  if (w <= 0) return;
  p.fillRect(QRectF(a.left(), a.top(), a.width(), w), color);
  p.fillRect(QRectF(a.left(), a.bottom() - w, a.width(), w), color);
  // The side strips skip the top and bottom bands, so each corner is filled once.
  p.fillRect(QRectF(a.left(), a.top() + w, w, a.height() - 2 * w), color);
  p.fillRect(QRectF(a.right() - w, a.top() + w, w, a.height() - 2 * w), color);
}

}  // namespace kv
