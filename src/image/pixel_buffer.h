// Reading the pixels of an image: a flat byte view with known channel
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/image.h"

namespace kv {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct PixelBuffer {
  // The pixel bytes: the image's own (shared, immutable) or an owned
  // converted copy. At least (height - 1) * bytes_per_row + 4 * width long.
  std::shared_ptr<const uint8_t[]> bytes;
  size_t length = 0;
  uint64_t width = 0;   // at least 1
  uint64_t height = 0;  // at least 1
  uint64_t bytes_per_row = 0;
  uint8_t red_offset = 2;
  uint8_t green_offset = 1;
  uint8_t blue_offset = 0;

  const uint8_t* row(uint64_t y) const { return bytes.get() + y * bytes_per_row; }
};

// The pixels of `image`, or none when it has none or they cannot be had.
// Images of a 32-bit, 8-bit-per-component layout are read in place;
// anything else is converted into premultiplied B,G,R,A.
std::optional<PixelBuffer> pixel_buffer_from_image(const ImageRef& image);

// The pixels of `image` as premultiplied B,G,R,A (alpha 255 where the
// layout has none): the image's own bytes when they already are, otherwise
// a converted copy. None when it has no pixels or they hold no colour.
std::optional<PixelBuffer> premultiplied_bgra_pixels(const ImageRef& image);

// The colour at pixel (x, y), origin top-left; none outside the image.
std::optional<Rgb> pixel_rgb(const PixelBuffer& buffer, int64_t x, int64_t y);

// Channel offsets (red, green, blue) for a 32-bit, 8-bit layout, or none
// when the layout must be converted.
struct ChannelOffsets {
  uint8_t red, green, blue;
  friend bool operator==(const ChannelOffsets&, const ChannelOffsets&) = default;
};
std::optional<ChannelOffsets> channel_offsets_for(uint32_t alpha_info, uint32_t byte_order);

}  // namespace kv
