// The scrolling the benchmarks of the stitcher and of the scrolling-capture
// session measure: frames of 2880 x 1800 pixels (a 1440 x 900 point area at
// scale 2) over a page that repeats, so that scrolling can go on to the row
// limit.
#pragma once

#include <cstdint>

namespace scrolling_frames {

constexpr uint32_t kWidth = 2880;
constexpr uint32_t kHeight = 1800;
constexpr uint32_t kStep = 40;      // rows scrolled between two frames
constexpr uint32_t kPeriod = 3600;  // the page repeats after this many rows
constexpr uint32_t kPageRows = kPeriod + kHeight;

}  // namespace scrolling_frames
