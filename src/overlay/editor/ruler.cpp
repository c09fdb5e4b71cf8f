#include "overlay/editor/ruler.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/geometry.h"
#include "base/service.h"
#include "overlay/editor/notice.h"
#include "platform/pasteboard.h"

namespace kv {

namespace {

constexpr int kTolerance = 10;

bool matches(const PixelBuffer& pixels, Rgb start, int64_t x, int64_t y) {
  const auto c = pixel_rgb(pixels, x, y);
  return c && std::abs(c->red - start.red) <= kTolerance && std::abs(c->green - start.green) <= kTolerance &&
         std::abs(c->blue - start.blue) <= kTolerance;
}

// Counts the matching pixels from (px, py) stepping (dx, dy), stopping at
// the first mismatch or at the image's edge (a pixel read there is none, so
// the coordinates never leave the image by more than one step).
uint32_t run_length(const PixelBuffer& pixels, Rgb start, int64_t px, int64_t py, int64_t dx, int64_t dy) {
  uint32_t n = 0;
  for (int64_t x = px + dx, y = py + dy; matches(pixels, start, x, y); x += dx, y += dy) ++n;
  return n;
}

}  // namespace

std::optional<ColorRun> measure_color_run(const PixelBuffer& pixels, int64_t px, int64_t py) {
  const auto start = pixel_rgb(pixels, px, py);
  if (!start) return std::nullopt;
  // The start pixel lies inside the image, so px +- 1 cannot overflow.
  return ColorRun{run_length(pixels, *start, px, py, -1, 0), run_length(pixels, *start, px, py, 1, 0),
                  run_length(pixels, *start, px, py, 0, -1), run_length(pixels, *start, px, py, 0, 1)};
}

PixelPoint pixel_under_point(Point p, double scale) {
  return {saturating_i64(std::floor(p.x * scale)), saturating_i64(std::floor(p.y * scale))};
}

void ruler_click(OverlayState& state, uint64_t display, Point p) {
  if (display >= state.displays.size()) return;
  DisplayCapture& d = state.displays[display];
  const auto& pixels = cached_pixel_buffer(d);
  if (!pixels) return;
  const PixelPoint px = pixel_under_point(p, d.info.scale);
  const auto run = measure_color_run(*pixels, px.x, px.y);
  if (!run) return;
  const uint64_t w = uint64_t{run->left} + run->right + 1;
  const uint64_t h = uint64_t{run->up} + run->down + 1;
  const std::string size = std::to_string(w) + " \u00D7 " + std::to_string(h);
  Service<Pasteboard>::get().set_text(size);
  show_overlay_notice(state, "Copied " + size);
}

}  // namespace kv
