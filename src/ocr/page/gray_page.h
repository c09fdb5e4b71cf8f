// A page of grey levels as text recognition reads it, and rectangles on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// Pixels on a page; right and bottom exclusive.
struct PixelBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Grey levels, one byte a pixel, borrowed.
struct GrayView {
  const uint8_t* pixels = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t bytes_per_row = 0;
  const uint8_t* row(uint32_t y) const { return pixels + y * bytes_per_row; }
};

// Grey levels with their own pixels, rows without padding.
struct GrayImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  GrayView view() const { return {pixels.data(), width, height, width}; }
};

}  // namespace kv
