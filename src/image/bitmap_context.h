// Offscreen bitmaps of the program's one layout: 8 bits per component,
// premultiplied B,G,R,A in memory (QImage::Format_ARGB32_Premultiplied),
// starting zero-filled (transparent black). Drawing goes through a QPainter
// whose origin is the top-left corner, y downward, in pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image.h"

class QImage;
class QPainter;

namespace kv {

class BitmapContext {
 public:
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  uint32_t width() const;
  uint32_t height() const;
  size_t bytes_per_row() const;
  uint8_t* data();
  // The painter for this bitmap, made on first use; antialiased.
  QPainter& painter();
  // An image of the bitmap as it is now (the painter is flushed first);
  // later drawing does not change it.
  ImageRef make_image();

 private:
  friend std::unique_ptr<BitmapContext> create_bitmap_context(uint32_t, uint32_t);
  friend std::unique_ptr<BitmapContext> create_bitmap_context_with_buffer(uint8_t*, uint32_t, uint32_t);
  explicit BitmapContext(std::unique_ptr<QImage> image);
  std::unique_ptr<QImage> image_;
  std::unique_ptr<QPainter> painter_;
};

// A bitmap whose storage the context owns; none when the size is empty or
// too large, or the memory cannot be had.
std::unique_ptr<BitmapContext> create_bitmap_context(uint32_t width, uint32_t height);
// A bitmap over the caller's buffer of height x 4 x width bytes (rows of
// 4 x width bytes), which must outlive the context; none as above.
std::unique_ptr<BitmapContext> create_bitmap_context_with_buffer(uint8_t* buffer, uint32_t width, uint32_t height);

}  // namespace kv
