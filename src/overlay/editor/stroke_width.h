// The stroke width for new marks: 1 to 20 points in steps of 0.5.
#pragma once

#include "overlay/editor/overlay_state.h"

namespace kv {

constexpr double kMinStrokeWidth = 1, kMaxStrokeWidth = 20, kStrokeWidthStep = 0.5;
constexpr double kDefaultStrokeWidth = 3;

// w limited to [1, 20] (so -inf gives 1 and inf gives 20); a width that is
// not a number becomes the default 3.
double clamp_stroke_width(double w);

// With a drawing tool (1 to 9): the width moves by 0.5 in the direction's
// sign, within 1 to 20, and the notice "Size {}" shows the new width even
// when it did not change: Redraw. With no tool or the ruler: Nothing, and
// nothing changes.
OverlayAction step_stroke_width(OverlayState& state, double direction);

}  // namespace kv
