// Test images of premultiplied B,G,R,A pixels, and independent PNG and
// JPEG decoders (libpng, libjpeg) to read back what the program wrote.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"

namespace kv::testing {

// Straight (not premultiplied) pixels as read from a file.
struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;  // 4 bytes a pixel, rows without padding
  int color_type = -1;        // PNG only: 2 R,G,B; 6 R,G,B,A
};

// An image from a function giving the premultiplied B,G,R,A of each pixel
// (as 0xAARRGGBB); rows padded by `padding` bytes of 0xEE.
inline ImageRef make_image(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& pixel,
                           size_t padding = 0) {
  const size_t stride = size_t{w} * 4 + padding;
  const size_t length = stride * h;
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[length ? length : 1]);
  std::memset(bytes.get(), 0xEE, length);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t v = pixel(x, y);
      uint8_t* p = bytes.get() + y * stride + x * 4;
      p[0] = v & 0xff, p[1] = (v >> 8) & 0xff, p[2] = (v >> 16) & 0xff, p[3] = v >> 24;
    }
  return Image::make_bgra(w, h, stride, bytes, length);
}

// A deterministic pseudo-random number for (x, y, seed).
inline uint32_t noise(uint32_t x, uint32_t y, uint32_t seed = 0) {
  uint32_t v = x * 0x9E3779B1u ^ (y + seed * 7919) * 0x85EBCA77u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  return v ^ (v >> 12);
}

// A screenshot-like opaque pattern: flat areas, sharp edges, gradients and
// noisy patches.
inline uint32_t busy_pixel(uint32_t x, uint32_t y) {
  if ((x / 16 + y / 16) % 3 == 0) return 0xff000000u | (noise(x, y) & 0xffffff);
  if (y % 23 < 2) return 0xff202020u;
  return 0xff000000u | (x * 3 & 0xff) << 16 | (y * 5 & 0xff) << 8 | ((x + y) & 0xff);
}

// A valid premultiplied pixel with alpha a and pseudo-random colour.
inline uint32_t premultiplied(uint32_t a, uint32_t seed) {
  auto c = [&](uint32_t s) { return a ? (seed >> s) % (a + 1) : 0; };
  return a << 24 | c(0) << 16 | c(9) << 8 | c(18);
}

// Straight colour to premultiplied, rounded to nearest.
inline uint8_t premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// The image's pixels, premultiplied B,G,R,A without row padding.
std::vector<uint8_t> image_bgra(const ImageRef& image);
// What the decoded pixels are when premultiplied again.
std::vector<uint8_t> premultiplied_bgra(const Decoded& d);

// Decoded pixels; none for a file that is not a PNG or has a broken chunk
// (a length past the end, a CRC that does not match, anything after IEND).
std::optional<Decoded> decode_png(const std::string& bytes);
bool png_chunks_intact(const std::string& bytes);
// Decoded pixels; none for a file libjpeg refuses or warns about (corrupt
// data it would paper over).
std::optional<Decoded> decode_jpeg(const std::string& bytes);

// The PNG file libpng writes at its default compression level and filter
// choice, from 8-bit R,G,B rows: the reference for encoded sizes.
std::string encode_png_with_libpng_defaults(const uint8_t* rgb, uint32_t width, uint32_t height, size_t stride);

bool is_png(const std::string& bytes);
bool is_jpeg(const std::string& bytes);

}  // namespace kv::testing
