// A crop that shares a larger image's bytes, rows as they are, as the
// overlay cuts a selection out of a screenshot without copying it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/image.h"

namespace kv::testing {

inline ImageRef shared_crop(const ImageRef& whole, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  const size_t offset = size_t{y} * whole->bytes_per_row() + size_t{x} * (whole->bits_per_pixel() / 8);
  ImageLayout layout{w, h, whole->bits_per_pixel(), whole->bits_per_component(), whole->alpha_info(),
                     whole->byte_order(), whole->bytes_per_row()};
  std::shared_ptr<const uint8_t[]> bytes(whole->shared_bytes(), whole->bytes() + offset);
  return Image::make(layout, std::move(bytes), whole->length() - offset);
}

}  // namespace kv::testing
