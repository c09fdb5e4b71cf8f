// The page that the scrolling-capture tests scroll through: a window with a
// fixed header, a viewport onto a tall page of distinct rows, and a fixed
// footer; each wheel notch moves the page by kNotchRows pixels. Shared by
// the window program and the tests that check what was captured.
#pragma once

#include <cstdint>
#include <vector>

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

// A long document, as people scroll through at speed: lines of text on
// paper, kLineRows rows each, with rows of plain paper between their words.
// Most lines are numbered (each has its own ink); every 11th line is a
// separator (a dashed rule, the same each time), and lines 7, 8 and 9 of
// every 11 are a block of three lines repeated the same each time.
inline constexpr uint32_t kLineRows = 20;
inline constexpr uint32_t kDocumentRows = 42000;
inline constexpr uint32_t kPaper = 0xf4f1e8;

inline uint32_t document_pixel(uint32_t x, uint32_t row) {
  const uint32_t line = row / kLineRows, y = row % kLineRows, kind = line % 11;
  if (kind == 5) return (y == 9 || y == 10) && (x / 4) % 2 == 0 ? 0x707070 : kPaper;
  if (y < 4 || y >= 16) return kPaper;
  const uint32_t id = kind >= 7 && kind <= 9 ? 0x100000 + kind : line;
  const uint32_t v = mix(x, id * 16 + y, 5);
  const bool ink = (mix(x / 6, id, 6) % 4) != 0 && (v % 3) != 0;
  return ink ? 0x202830u + (v & 0x0f0f0f) : kPaper - (v & 0x070707);
}

// The window's header, the page's rows 0 to `last`, and the footer, as
// B,G,R,A bytes.
inline std::vector<uint8_t> expected_capture(uint32_t last, uint32_t (*pixel)(uint32_t, uint32_t) = page_pixel) {
  std::vector<uint8_t> out;
  auto add = [&](uint32_t rgb) { out.insert(out.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255}); };
  for (uint32_t y = 0; y < kHeaderRows; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) add(header_pixel(x, y));
  for (uint32_t r = 0; r <= last; ++r)
    for (uint32_t x = 0; x < kWidth; ++x) add(pixel(x, r));
  for (uint32_t y = 0; y < kFooterRows; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) add(footer_pixel(x, y));
  return out;
}

}  // namespace kv::testing::scroll_page
