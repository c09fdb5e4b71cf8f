/*
 * Placement rules shared by the overlay drawing and the frame-area arithmetic: where pills, the
 * loupe, the size label, tooltips and the window label go within a view's bounds, and the texts of
 * the hint and the size label.
 */
#include "overlay/editor/frame_geometry.h"

#include <algorithm>

#include "overlay/editor/overlay_geometry.h"

namespace kv {

Rect label_pill_rect(Size text_size, Rect bounds, double x, double y) {
  // A 4-point margin on each side. The pill is the text plus 16 across and 8 down, but never
  // larger than the room left. For example, bounds {0, 0, 100, 50} give room 92 × 42; a 50 × 14
  // text gives a 66 × 22 pill, and x = 80 is brought back to 4 + 92 - 66 = 30.
  const double aw = std::max(bounds.width - 8, 0.0), ah = std::max(bounds.height - 8, 0.0);
  const double pw = std::min(text_size.width + 16, aw), ph = std::min(text_size.height + 8, ah);
  const double px = clamp_to(x, bounds.x + 4, bounds.x + 4 + aw - pw);
  const double py = clamp_to(y, bounds.y + 4, bounds.y + 4 + ah - ph);
  return {px, py, pw, ph};
}

std::string pixel_size_text(double width, double height, double scale) {
  // Points times scale, rounded half away from zero into a saturated integer, so the label shows
  // device pixels.
  return std::to_string(saturating_i64(round_half_away(width * scale))) + " \u00d7 " +
         std::to_string(saturating_i64(round_half_away(height * scale)));
}

std::string_view hint_text(Tool tool, CaptureIntent intent, bool windows_listed) {
  if (tool == Tool::Ruler) return "Hover to measure. Click to copy. Esc to go back";
  switch (intent) {
    case CaptureIntent::Text:
      return "Select the text you want to copy";
    case CaptureIntent::Pin:
      return "Select an area to pin on screen";
    case CaptureIntent::Scroll:
      return "Select the area that scrolls";
    case CaptureIntent::Area:
      break;
  }
  return windows_listed ? "Drag to select. Click a window to grab it. Esc to cancel" : "Drag to select. Esc to cancel";
}

Point hint_origin(Size text, Rect bounds) {
  // Subtracting 8, half the pill's extra width, centres the pill rather than the text, 48 points
  // above the bottom.
  return {bounds.x + bounds.width / 2 - text.width / 2 - 8, bounds.y + bounds.height - text.height - 48};
}

Point notice_origin(Size text, Rect bounds) { return {bounds.x + bounds.width / 2 - text.width / 2 - 8, 80}; }

Point loupe_origin(Point mouse, Rect bounds) {
  // The loupe sits 24 points right and below the mouse, and moves to the other side when it would
  // run past the view's far edge less 4.
  const double x = mouse.x + 144 > bounds.max_x() - 4 ? mouse.x - 144 : mouse.x + 24;
  const double y = mouse.y + 188 > bounds.max_y() - 4 ? mouse.y - 188 : mouse.y + 24;
  return {x, y};
}

Point size_label_origin(Rect s, Rect bounds) {
  // The size label goes 26 points above the selection when that fits within 2 points of the top,
  // otherwise 6 points inside the selection's corner.
  const bool above = s.y - 26 >= bounds.y + 2;
  return above ? Point{s.x, s.y - 26} : Point{s.x + 6, s.y + 6};
}

Point tooltip_origin(Rect b, bool in_column, Size text, Rect bounds) {
  const double pw = text.width + 16, ph = text.height + 8;
  double x, y;
  if (in_column) {
    x = b.x - 10 - pw;
    // Column buttons take their tooltip to the left, or to the right when it would not start
    // inside the view. Row buttons take it below, or above when it would reach the bottom.
    if (!(x > bounds.x)) x = b.max_x() + 10;
    y = b.y + b.height / 2 - ph / 2;
  } else {
    x = b.x + b.width / 2 - pw / 2;
    y = b.max_y() + 10;
    if (!(bounds.max_y() > y + ph)) y = b.y - 10 - ph;
  }
  return {x, y};
}

Rect window_label_rect(Rect r, Size title, Size size_text, bool icon, Rect bounds) {
  const double lead = icon ? 35 : 10;
  const double pw = lead + title.width + 9 + size_text.width + 12, ph = 30;
  // The label goes 12 points above the window (its own 30 plus the gap of 12) when that stays 4
  // points inside the top, otherwise 12 points inside the window's top edge.
  const double wanted_y = r.y - 30 - 12 >= bounds.y + 4 ? r.y - 30 - 12 : r.y + 12;
  const double wanted_x = r.x + r.width / 2 - pw / 2;
  // The pill's own clamp, with the label's fixed height.
  return label_pill_rect({pw - 16, ph - 8}, bounds, wanted_x, wanted_y);
}

}  // namespace kv
