// The arithmetic of a pin's window: zooming it around the pointer, the
// factor of one scroll step, and the bounds of what the window system can
// show. Plain logic, in screen coordinates (points, origin bottom-left).
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry.h"

namespace kv {

// A zoomed pin is never narrower or wider than this, unless its other side
// would then pass kPinMaxSide.
constexpr double kPinMinWidth = 60;
constexpr double kPinMaxWidth = 8000;
// No side of a pin's window is longer than this: X11 windows are at most
// 32767 pixels a side, which this keeps at scale 2 too.
constexpr double kPinMaxSide = 16000;

// The frame of a pin window `frame` whose width is multiplied by `factor`
// (raised to kPinMinWidth, lowered to kPinMaxWidth), and whose height then
// takes the image's aspect. A side that would pass kPinMaxSide shrinks
// both, keeping the aspect; no side is shorter than 1. The point under the
// pointer `mouse` stays where it is; with the pointer outside the frame,
// the centre does. An image width of 0 counts as 1.
Rect zoomed_pin_frame(Rect frame, uint32_t image_width, uint32_t image_height, double factor, Point mouse);

// The zoom factor of one scroll step `delta_y` (positive enlarges): 1 %
// per pixel of a touchpad (`precise`), 8 % per line of a wheel, kept
// between 0.5 and 2. None for a step of 0.
std::optional<double> scroll_zoom_factor(double delta_y, bool precise);

// A frame a pin window can have: sides of 1 to kPinMaxSide (a larger frame
// shrinks, keeping its aspect and its top-left corner), finite numbers.
Rect bounded_pin_frame(Rect frame);

}  // namespace kv
