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

double distance_squared(Rect a, Rect b) {
  const double dx = (a.x + a.width / 2) - (b.x + b.width / 2), dy = (a.y + a.height / 2) - (b.y + b.height / 2);
  return dx * dx + dy * dy;
}

}  // namespace

double scroll_panel_width(double label_width) {
  return std::max(kScrollPanelWidth, kScrollPanelWidth - kScrollLabelWidth + label_width);
}

ScrollCaptureLayout layout_scroll_capture(Rect area, double primary_height, std::optional<Rect> visible,
                                          double panel_width, const std::vector<Rect>& other_visible) {
  const double x = area.x, w = area.width, h = area.height;
  const double bottom = primary_height - (area.y + h);  // the area's bottom edge, y up
  const Rect vis = visible.value_or(Rect{x, bottom, w, h});
  const double pw = panel_width, ph = kScrollPanelHeight;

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
  } else if (!other_visible.empty()) {
    // No place around the area: on the display nearest to it.
    const Rect in_screen{x, bottom, w, h};
    const Rect other = *std::min_element(other_visible.begin(), other_visible.end(), [&](Rect a, Rect b) {
      return distance_squared(a, in_screen) < distance_squared(b, in_screen);
    });
    out.panel = {std::max(other.x + (other.width - pw) / 2, other.x + kEdgeMargin), other.y + kGap, pw, ph};
  } else {
    // No place anywhere else: the panel takes the top of the area, and
    // the frames leave that strip out.
    const double py = std::min(bottom + h, vis.max_y()) - ph;
    out.panel = {centred, py, pw, ph};
    const double kept = py - kGap - bottom;  // points of the area below the strip
    if (kept >= 1 && kept < h) {
      out.capture = {x, area.y + (h - kept), w, kept};
      out.held_strip = h - kept;
    }
  }
  out.border = border_around(out.capture, primary_height);
  return out;
}

}  // namespace kv
