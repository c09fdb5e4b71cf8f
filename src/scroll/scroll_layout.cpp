#include "scroll/scroll_layout.h"

#include <algorithm>

namespace kv {
namespace {

constexpr double kGap = 12;
constexpr double kEdgeMargin = 4;
constexpr double kBorderOutset = 4;

Rect border_around(Rect capture, double primary_height) {
  const double bottom = primary_height - (capture.y + capture.height);
  return {capture.x - kBorderOutset, bottom - kBorderOutset, std::max(capture.width + 2 * kBorderOutset, 0.0),
          std::max(capture.height + 2 * kBorderOutset, 0.0)};
}

}  // namespace

ScrollCaptureLayout layout_scroll_capture(Rect area, double primary_height, std::optional<Rect> visible) {
  const double x = area.x, w = area.width, h = area.height;
  const double bottom = primary_height - (area.y + h);  // the area's bottom edge, y up
  const Rect vis = visible.value_or(Rect{x, bottom, w, h});
  constexpr double pw = kScrollPanelWidth, ph = kScrollPanelHeight;

  const double centred =
      std::max(std::min(x + w / 2 - pw / 2, vis.max_x() - kEdgeMargin - pw), vis.x + kEdgeMargin);
  const double level = std::max(std::min(bottom, vis.max_y() - ph), vis.y);

  ScrollCaptureLayout out;
  out.capture = area;
  // Below or above, moved further from the area as far as needed to stay
  // on the visible frame (an area on a bar outside it).
  if (bottom - (ph + kGap) > vis.y) {
    out.panel = {centred, std::min(bottom - (ph + kGap), vis.max_y() - ph), pw, ph};
  } else if (bottom + h + kGap + ph <= vis.max_y()) {
    out.panel = {centred, std::max(bottom + h + kGap, vis.y), pw, ph};
  } else if (x + w + kGap + pw <= vis.max_x() - kEdgeMargin) {
    out.panel = {x + w + kGap, level, pw, ph};
  } else if (x - kGap - pw >= vis.x + kEdgeMargin) {
    out.panel = {x - kGap - pw, level, pw, ph};
  } else {
    // No place around the area: the panel takes the top of the area, and
    // the frames leave that strip out.
    const double py = std::min(bottom + h, vis.max_y()) - ph;
    out.panel = {centred, py, pw, ph};
    const double kept = py - kGap - bottom;  // points of the area below the strip
    if (kept >= 1 && kept < h) out.capture = {x, area.y + (h - kept), w, kept};
  }
  out.border = border_around(out.capture, primary_height);
  return out;
}

}  // namespace kv
