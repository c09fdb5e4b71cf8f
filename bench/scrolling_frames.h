// The scrolling the benchmarks of the stitcher and of the scrolling-capture
// session measure: frames of 2880 x 1800 pixels (a 1440 x 900 point area at
// scale 2) over a page whose pictures repeat, so that scrolling can go on to
// the row limit; each row is marked with its page row, so that no row of
// the page equals another (the stitcher joins only where rows are found
// once).
#pragma once

#include <cstddef>
#include <cstdint>

namespace scrolling_frames {

constexpr uint32_t kWidth = 2880;
constexpr uint32_t kHeight = 1800;
constexpr uint32_t kStep = 40;      // rows scrolled between two frames
constexpr uint32_t kPeriod = 3600;  // the page repeats after this many rows
constexpr uint32_t kPageRows = kPeriod + kHeight;

// Marks `rows` rows that lie `stride` bytes apart from `first_row` of the
// page on: the first two pixels' colours hold the page row.
inline void mark_rows(uint8_t* rows_bytes, size_t stride, uint32_t first_row, uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* p = rows_bytes + r * stride;
    const uint32_t n = first_row + r;
    p[0] = static_cast<uint8_t>(n), p[1] = static_cast<uint8_t>(n >> 8), p[2] = static_cast<uint8_t>(n >> 16);
    p[4] = static_cast<uint8_t>(~n), p[5] = 0x5A, p[6] = static_cast<uint8_t>(n >> 3);
  }
}

}  // namespace scrolling_frames
