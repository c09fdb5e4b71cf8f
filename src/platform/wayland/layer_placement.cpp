/*
 * Snaps a frame in output points to whole points clipped to the output. It answers that rectangle
 * and the frame's offset inside it, or none when nothing remains.
 */
#include "platform/wayland/layer_placement.h"

#include <algorithm>
#include <cmath>

namespace kv {

std::optional<LayerPlacement> layer_placement(Rect frame, Size output) {
  if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !(frame.width > 0) || !(frame.height > 0))
    return std::nullopt;
  // For example, x 10.5 with width 20 spans 10 to 31, with offset 0.5.
  const double x0 = std::max(std::floor(frame.x), 0.0), y0 = std::max(std::floor(frame.y), 0.0);
  const double x1 = std::min(std::ceil(frame.x + frame.width), std::floor(output.width));
  const double y1 = std::min(std::ceil(frame.y + frame.height), std::floor(output.height));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return LayerPlacement{{x0, y0, x1 - x0, y1 - y0}, {frame.x - x0, frame.y - y0}};
}

}  // namespace kv
