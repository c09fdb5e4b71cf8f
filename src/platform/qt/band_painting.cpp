/*
 * Paints an area of a window band by band. The area becomes device pixels, and each band on a
 * fixed row grid gets a block from the target. The background is laid down in device pixels, the
 * drawing is done in points on top, and each covered rectangle is handed to the target.
 */
#include "platform/qt/band_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_image_fill.h"

namespace kv {

QRect device_rect(const QRect& points, double ratio, QSize device_size) {
  const QRectF r(points.x() * ratio, points.y() * ratio, points.width() * ratio, points.height() * ratio);
  // toAlignedRect rounds outward: points (10, 10, 5, 5) at ratio 1.5 become (15, 15, 8, 8), then
  // the window cuts them.
  return r.toAlignedRect() & QRect(QPoint(0, 0), device_size);
}

void paint_in_bands(const QRegion& area, double ratio, QSize device_size, BandTarget& target, const QImage& background,
                    const std::function<void(QPainter&)>& draw) {
  QRegion pixels;
  for (const QRect& r : area) pixels += device_rect(r, ratio, device_size);
  if (pixels.isEmpty()) return;
  // The image's bytes at one pixel per unit, copied as they are: at its own
  // ratio of 2 it would be drawn at half its size.
  const bool copy = background.size() == device_size;
  const QImage pixels_of_background =
      copy ? QImage(background.constBits(), background.width(), background.height(), background.bytesPerLine(),
                    background.format())
           : QImage();
  const auto width = static_cast<uint32_t>(device_size.width());
  // A target that answers 0 still gets one row a band.
  const int rows = static_cast<int>(std::clamp<uint32_t>(target.rows_per_block(width), 1, kMaxBandRows));
  const QRect box = pixels.boundingRect();
  // Bands start on multiples of rows: with 32 rows and the area's top at row 70, the first band is
  // rows 64 to 95; a last band is cut at the window's bottom.
  for (int top = box.top() / rows * rows; top <= box.bottom(); top += rows) {
    const QRect band(0, top, device_size.width(), std::min(rows, device_size.height() - top));
    const QRegion part = pixels & band;
    // A band the area skips asks for no block.
    if (part.isEmpty()) continue;
    QImage image(target.next_block(width, static_cast<uint32_t>(band.height())), band.width(), band.height(),
                 band.width() * 4, QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&image);
      p.translate(0, -top);
      p.setClipRegion(part);
      // Source mode overwrites the block's undefined contents instead of blending with them.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& r : part) {
        if (copy)
          p.drawImage(r.topLeft(), pixels_of_background, r);
        else
          p.fillRect(r, Qt::black);
      }
    }
    image.setDevicePixelRatio(ratio);
    {
      QPainter p(&image);
      // Shifted by whole device pixels, and cut to the part (in points, one
      // more pixel around: only the part is shown).
      p.translate(0, -top / ratio);
      QPainterPath clip;
      clip.setFillRule(Qt::WindingFill);
      for (const QRect& r : part)
        clip.addRect(QRectF((r.x() - 1) / ratio, (r.y() - 1) / ratio, (r.width() + 2) / ratio, (r.height() + 2) / ratio));
      p.setClipPath(clip);
      if (!copy && !background.isNull())
        draw_image_filling(p, QRectF(0, 0, device_size.width() / ratio, device_size.height() / ratio), background);
      draw(p);
    }
    for (const QRect& r : part) target.put_block(r.translated(0, -top), r.x(), r.y());
  }
}

}  // namespace kv
