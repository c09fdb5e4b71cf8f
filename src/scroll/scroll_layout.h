// Where a scrolling capture's border and control panel go, and which area
// its frames cover. The control panel never lies over the frames' area, so
// it is never captured and stitched.
#pragma once

#include <optional>
#include <vector>

#include "base/geometry.h"

namespace kv {

// The control panel: at least this wide, wider when its status label needs
// more room than 160 points.
inline constexpr double kScrollPanelWidth = 330;
inline constexpr double kScrollPanelHeight = 44;
inline constexpr double kScrollLabelWidth = 160;

// The panel's width for a status label `label_width` points wide: the label
// from 14 points in, then Cancel and Done (70 points each, 4 apart) and a
// margin of 10.
double scroll_panel_width(double label_width);

struct ScrollCaptureLayout {
  // The area every frame covers, in capture coordinates: the chosen area,
  // or, when the panel found no place around it, the area less a strip at
  // its top where the panel sits.
  Rect capture;
  // The border window, in screen coordinates: `capture` grown by 4 points
  // on every side; its line lies in those 4 points.
  Rect border;
  // The control panel, in screen coordinates.
  Rect panel;
  // Points at the top of the chosen area that the panel holds and the
  // frames leave out (0 when none).
  double held_strip = 0;
};

// Lays out a scrolling capture of `area` (capture coordinates, points) with
// the first screen `primary_height` points high, on the visible frame
// `visible` of the screen under the pointer (none without a screen: the
// area itself stands in). The panel is centred under the area, at least
// 4 points inside the visible frame's left and right edges (the left one
// wins on a narrow screen), in the first place that is free:
// 1. 12 points below the area, when its bottom then stays above the
//    visible frame's bottom (lower still, for an area above the visible
//    frame);
// 2. 12 points above it, when its top stays within the visible frame
//    (higher still, for an area below it);
// 3. 12 points to the right of the area, then to the left, when it fits
//    inside the visible frame there, its bottom level with the area's
//    bottom as far as the visible frame allows;
// 4. on another display, when there is one (`other_visible`: the visible
//    frames of the other screens, screen coordinates): the nearest to the
//    area, centred 12 points above its visible bottom;
// 5. otherwise over the top of the area (lowered to the visible frame's
//    top), and the frames cover only the part of the area from 12 points
//    below the panel down (all of it if nothing would be left).
// The panel is `panel_width` points wide.
ScrollCaptureLayout layout_scroll_capture(Rect area, double primary_height, std::optional<Rect> visible,
                                          double panel_width = kScrollPanelWidth,
                                          const std::vector<Rect>& other_visible = {});

}  // namespace kv
