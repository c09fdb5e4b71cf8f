/*
 * Clamps the stroke width and steps it by one increment, showing the new size as a notice.
 */
#include "overlay/editor/stroke_width.h"

#include <cmath>

#include "overlay/editor/notice.h"

namespace kv {

double clamp_stroke_width(double w) {
  if (std::isnan(w)) return kDefaultStrokeWidth;
  if (w < kMinStrokeWidth) return kMinStrokeWidth;
  if (w > kMaxStrokeWidth) return kMaxStrokeWidth;
  return w;
}

OverlayAction step_stroke_width(OverlayState& state, double direction) {
  if (!is_drawing_tool(state.tool)) return OverlayAction::Nothing;
  // Only the sign of direction counts: 0 leaves the width unchanged but still shows the notice.
  const double step = direction > 0 ? kStrokeWidthStep : direction < 0 ? -kStrokeWidthStep : 0;
  state.stroke_width = clamp_stroke_width(state.stroke_width + step);
  show_overlay_notice(state, size_notice(state.stroke_width));
  return OverlayAction::Redraw;
}

}  // namespace kv
