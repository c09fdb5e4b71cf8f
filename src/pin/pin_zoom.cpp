#include "pin/pin_zoom.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Shrinks (w, h) so that neither passes kPinMaxSide, keeping the aspect;
// then no side below 1.
void bound_sides(double& w, double& h) {
  const double longest = std::max(w, h);
  if (longest > kPinMaxSide) {
    const double s = kPinMaxSide / longest;
    w *= s;
    h *= s;
  }
  w = std::clamp(w, 1.0, kPinMaxSide);
  h = std::clamp(h, 1.0, kPinMaxSide);
}

}  // namespace

Rect zoomed_pin_frame(Rect frame, uint32_t image_width, uint32_t image_height, double factor, Point mouse) {
  const double x = frame.x, y = frame.y, w = frame.width, h = frame.height;
  const double img_w = image_width ? image_width : 1.0;
  const double img_h = image_height;

  double new_w = factor * w;
  if (!(new_w >= kPinMinWidth)) new_w = kPinMinWidth;  // a factor that is not a number too
  if (new_w > kPinMaxWidth) new_w = kPinMaxWidth;
  double new_h = img_h / img_w * new_w;
  bound_sides(new_w, new_h);

  Point anchor{0.5, 0.5};
  if (frame.contains(mouse) && w > 0 && h > 0) anchor = {(mouse.x - x) / w, (mouse.y - y) / h};
  return {x + (w - new_w) * anchor.x, y + (h - new_h) * anchor.y, new_w, new_h};
}

std::optional<double> scroll_zoom_factor(double delta_y, bool precise) {
  if (delta_y == 0 || std::isnan(delta_y)) return std::nullopt;
  const double k = precise ? 0.01 : 0.08;
  return std::min(std::max(1 + delta_y * k, 0.5), 2.0);
}

Rect bounded_pin_frame(Rect frame) {
  double w = finite_or(frame.width, 1), h = finite_or(frame.height, 1);
  // The top edge stays; a frame without a height keeps its bottom edge.
  const double top = finite_or(frame.y, 0) + (h > 0 ? h : 1);
  bound_sides(w, h);
  return {finite_or(frame.x, 0), top - h, w, h};
}

}  // namespace kv
