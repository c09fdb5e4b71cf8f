/*
 * Attaches a QPainter to a bitmap lazily, keeping it as the bitmap's drawing so it stays open
 * across calls until the bitmap ends it.
 */
#include "image/bitmap_painter.h"

#include <QImage>
#include <memory>

namespace kv {
namespace {

// A QImage over the bitmap's bytes and a painter on it.
class Painting : public BitmapDrawing {
 public:
  explicit Painting(BitmapContext& bitmap)
      : image_(bitmap.data(), static_cast<int>(bitmap.width()), static_cast<int>(bitmap.height()),
               static_cast<qsizetype>(bitmap.bytes_per_row()), QImage::Format_ARGB32_Premultiplied),
        painter_(&image_) {
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  ~Painting() override { painter_.end(); }
  QPainter& painter() { return painter_; }

 private:
  // Declared before painter_, so the image exists when the painter starts and outlives it when the
  // painter is destroyed.
  QImage image_;
  QPainter painter_;
};

}  // namespace

QPainter& bitmap_painter(BitmapContext& bitmap) {
  // A drawing of another kind is replaced, and set_drawing destroys it.
  auto* painting = dynamic_cast<Painting*>(bitmap.drawing());
  if (!painting) {
    auto made = std::make_unique<Painting>(bitmap);
    painting = made.get();
    bitmap.set_drawing(std::move(made));
  }
  return painting->painter();
}

}  // namespace kv
