// The ruler: the run of similar colour around one pixel of the frozen
// screen, measured on a click and drawn live by the measure mode.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "image/pixel_buffer.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// Pixels on each side of the start pixel that match it; the run is
// left + right + 1 pixels wide and up + down + 1 high.
struct ColorRun {
  uint32_t left = 0, right = 0, up = 0, down = 0;
  friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

// Each of red, green and blue within 10 of the start pixel, both ends
// included. None when (px, py) lies outside the image.
std::optional<ColorRun> measure_color_run(const PixelBuffer& pixels, int64_t px, int64_t py);

struct PixelPoint {
  int64_t x = 0, y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The device pixel under a point: floor(p * scale), saturating at the
// 64-bit limits, 0 for a value that is not a number.
PixelPoint pixel_under_point(Point p, double scale);

// A click with the ruler on display `display` at p: copies "{w} × {h}" and
// shows "Copied {w} × {h}". Nothing when the pixels cannot be had or the
// pixel lies outside the image.
void ruler_click(OverlayState& state, uint64_t display, Point p);

}  // namespace kv
