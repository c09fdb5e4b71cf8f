// The page that the scrolling-capture tests scroll through: a window with a
// fixed header, a viewport onto a tall page of distinct rows, and a fixed
// footer; each wheel notch moves the page by kNotchRows pixels. Shared by
// the window program and the tests that check what was captured.
#pragma once

#include <cstdint>

namespace kv::testing::scroll_page {

inline constexpr uint32_t kWidth = 400;
inline constexpr uint32_t kHeaderRows = 24;
inline constexpr uint32_t kViewportRows = 360;
inline constexpr uint32_t kFooterRows = 16;
inline constexpr uint32_t kWindowRows = kHeaderRows + kViewportRows + kFooterRows;
inline constexpr uint32_t kPageRows = 2000;
inline constexpr uint32_t kNotchRows = 23;

inline uint32_t mix(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t v = x * 0x9E3779B1u ^ (y + seed * 7919u) * 0x85EBCA77u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  return v ^ (v >> 12);
}

// Light paper with dark "words": every row differs from every other.
inline uint32_t page_pixel(uint32_t x, uint32_t row) {
  const uint32_t v = mix(x, row, 1);
  const bool ink = (row % 12) < 8 && (mix(x / 6, row / 12, 2) % 4) != 0 && (v % 3) != 0;
  return ink ? 0x202830u + (v & 0x0f0f0f) : 0xf4f1e8u - (v & 0x070707);
}

inline uint32_t header_pixel(uint32_t x, uint32_t row) { return 0x3050a0u + (mix(x, row, 3) & 0x1f1f1f); }
inline uint32_t footer_pixel(uint32_t x, uint32_t row) { return 0x508040u + (mix(x, row, 4) & 0x1f1f1f); }

// Row `y` of the window with page row `offset` at the top of the viewport,
// pixel `x`, 0xRRGGBB.
inline uint32_t window_pixel(uint32_t x, uint32_t y, uint32_t offset) {
  if (y < kHeaderRows) return header_pixel(x, y);
  if (y < kHeaderRows + kViewportRows) return page_pixel(x, offset + (y - kHeaderRows));
  return footer_pixel(x, y - kHeaderRows - kViewportRows);
}

}  // namespace kv::testing::scroll_page
