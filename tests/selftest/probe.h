// Reading back the images the self-test modes write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "output/image_codec.h"
#include "support/files.h"

namespace kv::testing {

struct Rgba8 {
  int r = 0, g = 0, b = 0, a = 0;
};

// The decoded file (PNG, or JPEG by the extension); none when it does not
// decode.
inline std::optional<Decoded> decode_file(const std::string& path) {
  const std::string bytes = read_file(path);
  return path.ends_with(".jpg") || path.ends_with(".jpeg") ? decode_jpeg(bytes) : decode_png(bytes);
}

inline Rgba8 pixel_at(const Decoded& d, uint32_t x, uint32_t y) {
  const uint8_t* p = d.bgra.data() + (size_t{y} * d.width + x) * 4;
  return {p[2], p[1], p[0], p[3]};
}

// Whether the pixel is within `tolerance` of the opaque colour (r, g, b).
inline ::testing::AssertionResult pixel_is(const Decoded& d, uint32_t x, uint32_t y, int r, int g, int b,
                                           int tolerance = 3) {
  const Rgba8 p = pixel_at(d, x, y);
  if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
      p.a == 255)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b
                                       << "," << p.a << ", not " << r << "," << g << "," << b;
}

// Whether some pixel within `radius` pixels of (x, y) has that colour
// (for thin antialiased strokes).
inline ::testing::AssertionResult pixel_near(const Decoded& d, uint32_t x, uint32_t y, int r, int g, int b,
                                             int radius = 2, int tolerance = 12) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int64_t px = int64_t{x} + dx, py = int64_t{y} + dy;
      if (px < 0 || py < 0 || px >= d.width || py >= d.height) continue;
      if (pixel_is(d, static_cast<uint32_t>(px), static_cast<uint32_t>(py), r, g, b, tolerance))
        return ::testing::AssertionSuccess();
    }
  const Rgba8 there = pixel_at(d, x, y);
  return ::testing::AssertionFailure() << "no pixel near (" << x << ", " << y << ") is " << r << "," << g << "," << b
                                       << "; the pixel there is " << there.r << "," << there.g << "," << there.b;
}

}  // namespace kv::testing
