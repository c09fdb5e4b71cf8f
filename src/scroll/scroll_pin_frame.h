// Where the pin of a finished scrolling capture goes.
#pragma once

#include <optional>

#include "base/geometry.h"

namespace kv {

// The pin's frame (screen coordinates) for an image of `pixels` at `scale`
// pixels per point, on the visible frame `visible` of the screen under the
// pointer (none without a screen: a 1200-point-wide stand-in whose top is at
// 800). The image is shrunk to fit 60 % of the visible width and 85 % of
// its height, never enlarged, centred horizontally, its top 7.5 % of the
// visible height below the visible top.
Rect scroll_pin_frame(Size pixels, double scale, std::optional<Rect> visible);

}  // namespace kv
