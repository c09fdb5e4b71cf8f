/*
 * Checks that a pixel layout fits its byte buffer, then wraps both in a shared, immutable Image;
 * make_bgra sets only size and stride and keeps the layout's BGRA defaults.
 */
#include "platform/image.h"

#include "base/fatal.h"

namespace kv {

ImageRef Image::make(const ImageLayout& layout, std::shared_ptr<const uint8_t[]> bytes, size_t length) {
  // A zero width or height skips both checks, so an empty image may come without bytes.
  if (layout.width && layout.height) {
    const size_t row = (static_cast<size_t>(layout.width) * layout.bits_per_pixel + 7) / 8;
    if (layout.bytes_per_row < row) fatal("image rows shorter than their pixels");
    // Width 10 at 32 bits makes a 40-byte row; with stride 48 and height 3 this needs 2 * 48 + 40
    // = 136 bytes, since the last row may end after its pixels.
    if (!bytes || length < (layout.height - 1) * layout.bytes_per_row + row) fatal("image bytes shorter than its layout");
  }
  return ImageRef(new Image(layout, std::move(bytes), length));
}

ImageRef Image::make_bgra(uint32_t width, uint32_t height, size_t bytes_per_row,
                          std::shared_ptr<const uint8_t[]> bytes, size_t length) {
  ImageLayout l;
  l.width = width;
  l.height = height;
  l.bytes_per_row = bytes_per_row;
  return make(l, std::move(bytes), length);
}

}  // namespace kv
