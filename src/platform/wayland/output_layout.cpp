/*
 * Converts between the compositor's logical output rectangles and the program's screen and capture
 * coordinates, all anchored at the first output in the list. Screen coordinates measure x from
 * that output's left edge and flip y about its bottom edge; capture coordinates only shift by its
 * top-left corner. output_for_frame matches a frame against the screens that screens_of builds.
 * output_copy_for picks an output for a capture rectangle and turns the rectangle into whole
 * points on that output plus a device-pixel crop.
 */
#include "platform/wayland/output_layout.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

Rect first_logical(const std::vector<WaylandOutput>& outputs) {
  // With no outputs the anchor is an empty rect at the origin, so the conversions only flip y
  // about 0.
  return outputs.empty() ? Rect{} : outputs.front().logical;
}

double overlap_area(Rect a, Rect b) {
  const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Disjoint rectangles, or ones that only share an edge, overlap by 0.
  return w > 0 && h > 0 ? w * h : 0;
}

bool contains_rect(Rect outer, Rect inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

uint32_t device_length(double points, double scale) {
  const double v = std::lround(points * scale);
  // Rounds half away from zero and floors at 0: 10.5 points at 1.5 give 15.75, so 16.
  return v > 0 ? static_cast<uint32_t>(v) : 0;
}

}  // namespace

// A logical width of 0 falls back to scale 1; 2560 pixels over 1706.67 points give 1.5.
double WaylandOutput::scale() const { return logical.width > 0 ? pixel_width / logical.width : 1.0; }

std::vector<ScreenInfo> screens_of(const std::vector<WaylandOutput>& outputs) {
  const Rect f = first_logical(outputs);
  std::vector<ScreenInfo> out;
  for (const WaylandOutput& o : outputs) {
    const Rect& l = o.logical;
    // With the first output at 0,0 of height 1080, an output at logical y -1080 of height 1080
    // gets screen y 1080 - 0 = 1080, above it.
    const Rect frame{l.x - f.x, f.y + f.height - (l.y + l.height), l.width, l.height};
    out.push_back({frame, frame, o.scale()});
  }
  return out;
}

size_t output_for_frame(const std::vector<WaylandOutput>& outputs, Rect frame) {
  const std::vector<ScreenInfo> screens = screens_of(outputs);
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].frame == frame) return i;
  const Point middle{frame.x + frame.width / 2, frame.y + frame.height / 2};
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].frame.contains(middle)) return i;
  // If no screen overlaps, best stays 0 (the first output), which is also the result with no
  // outputs.
  size_t best = 0;
  double best_area = 0;
  for (size_t i = 0; i < screens.size(); ++i)
    if (const double a = overlap_area(screens[i].frame, frame); a > best_area) best_area = a, best = i;
  return best;
}

Point screen_point_of(const std::vector<WaylandOutput>& outputs, Point p) {
  const Rect f = first_logical(outputs);
  return {p.x - f.x, f.y + f.height - p.y};
}

Point logical_point_of(const std::vector<WaylandOutput>& outputs, Point p) {
  const Rect f = first_logical(outputs);
  // The y flip is its own inverse, so both directions share it; only x changes sign.
  return {p.x + f.x, f.y + f.height - p.y};
}

Rect logical_rect_of(const std::vector<WaylandOutput>& outputs, Rect r) {
  const Rect f = first_logical(outputs);
  return {r.x + f.x, f.y + f.height - (r.y + r.height), r.width, r.height};
}

std::optional<OutputCopy> output_copy_for(const std::vector<WaylandOutput>& outputs, Rect capture) {
  // !(w > 0) also rejects NaN sizes; infinite or NaN origins are rejected too.
  if (!(capture.width > 0) || !(capture.height > 0) || !std::isfinite(capture.x) || !std::isfinite(capture.y))
    return std::nullopt;
  const Rect f = first_logical(outputs);
  const Rect wanted{capture.x + f.x, capture.y + f.y, capture.width, capture.height};
  std::optional<size_t> best;
  double best_area = 0;
  for (size_t i = 0; i < outputs.size(); ++i) {
    // An output that contains the request wins at once; otherwise the largest overlap wins, and
    // with none best stays empty.
    if (contains_rect(outputs[i].logical, wanted)) {
      best = i;
      break;
    }
    const double a = overlap_area(outputs[i].logical, wanted);
    if (a > best_area) best_area = a, best = i;
  }
  if (!best) return std::nullopt;
  const WaylandOutput& o = outputs[*best];
  OutputCopy copy;
  copy.output = *best;
  copy.width = device_length(capture.width, o.scale());
  copy.height = device_length(capture.height, o.scale());
  copy.crop_width = copy.width, copy.crop_height = copy.height;
  // An exact whole output needs no region and no crop.
  if (wanted == o.logical) return copy;
  // The request's device pixels on the output, cut to it.
  const double s = o.scale();
  // At scale 1.5, a request 10.5 points in and 7 wide gives dx 16 and width 11, so px0 16 and px1
  // 27; x0 is floor(10.67) 10 and x1 ceil(18) 18, so the region is 8 points and crop_x is 16 - 15
  // = 1.
  const double dx = std::round((wanted.x - o.logical.x) * s), dy = std::round((wanted.y - o.logical.y) * s);
  const double px0 = std::max(dx, 0.0), py0 = std::max(dy, 0.0);
  const double px1 = std::min(dx + copy.width, double(o.pixel_width));
  const double py1 = std::min(dy + copy.height, double(o.pixel_height));
  // Nothing of the request lies on the output's pixels.
  if (px1 <= px0 || py1 <= py0) return std::nullopt;
  // The whole points that hold them; the compositor copies point x from
  // device pixel round(x * scale).
  const double x0 = std::floor(px0 / s), y0 = std::floor(py0 / s);
  const double x1 = std::min(std::ceil(px1 / s), o.logical.width), y1 = std::min(std::ceil(py1 / s), o.logical.height);
  copy.region = Rect{x0, y0, x1 - x0, y1 - y0};
  copy.crop_x = static_cast<uint32_t>(px0 - std::round(x0 * s));
  copy.crop_y = static_cast<uint32_t>(py0 - std::round(y0 * s));
  copy.crop_width = static_cast<uint32_t>(px1 - px0);
  copy.crop_height = static_cast<uint32_t>(py1 - py0);
  return copy;
}

}  // namespace kv
