/*
 * Fits a finished scrolling capture's pin inside the visible frame, or inside fixed defaults
 * without one.
 */
#include "scroll/scroll_pin_frame.h"

#include <algorithm>
#include <cmath>

namespace kv {

Rect scroll_pin_frame(Size pixels, double scale, std::optional<Rect> visible) {
  double max_w = 720, max_h = 680, centre_in = 1200, left = 0, top = 800, gap = 60;
  if (visible) {
    max_w = 0.6 * visible->width;
    max_h = 0.85 * visible->height;
    centre_in = visible->width;
    left = visible->x;
    top = visible->max_y();
    gap = 0.075 * visible->height;
  }
  const double pw = pixels.width / scale, ph = pixels.height / scale;
  const double by_width = max_w / pw, by_height = max_h / ph;
  // A zero-width image on a zero-width frame gives 0/0, which is NaN, so only the height then
  // bounds the scale.
  double f = std::isnan(by_width) ? by_height : std::min(by_width, by_height);
  f = std::min(f, 1.0);
  return {left + (centre_in - f * pw) / 2, top - f * ph - gap, f * pw, f * ph};
}

}  // namespace kv
