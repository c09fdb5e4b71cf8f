/*
 * Copies an image row by row into a new, tightly packed buffer, dropping any padding past each
 * row's pixels, and wraps it in a layout identical except for the row stride.
 */
#include "image/packed_image.h"

#include <cstring>

namespace kv {

ImageRef packed_image_copy(const ImageRef& image) {
  if (!image) return nullptr;
  // The bytes that hold one row's pixels, rounded up to whole bytes: width 3 at 24 bits per pixel
  // gives 9.
  const size_t row = (size_t{image->width()} * image->bits_per_pixel() + 7) / 8;
  const size_t length = row * image->height();
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[length ? length : 1]);
  for (uint32_t y = 0; y < image->height(); ++y)
    std::memcpy(bytes.get() + y * row, image->bytes() + y * image->bytes_per_row(), row);
  ImageLayout layout{image->width(),      image->height(),     image->bits_per_pixel(), image->bits_per_component(),
                     image->alpha_info(), image->byte_order(), row};
  return Image::make(layout, std::move(bytes), length);
}

}  // namespace kv
