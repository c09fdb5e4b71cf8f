/*
 * Hit-tests the selection's resize handles and rounds the selection's edges to whole device pixels
 * of its display. hit_selection_handle only reads the state, while snap_selection_to_pixels
 * rewrites state.selection through snap_rect_to_pixels using the selection display's scale.
 */
#include "overlay/editor/selection.h"

#include <cmath>

#include "overlay/editor/overlay_geometry.h"

namespace kv {

namespace {
constexpr double kHandleReach = 7;
constexpr double kEdgeBand = 4;
}  // namespace

SelectionHandle hit_selection_handle(const OverlayState& state, Point p) {
  if (!state.selection) return SelectionHandle::None;
  const Rect& s = *state.selection;
  const double x0 = s.x, y0 = s.y, x1 = s.x + s.width, y1 = s.y + s.height;
  const double mx = x0 + s.width / 2, my = y0 + s.height / 2;
  struct Candidate {
    double hx, hy;
    SelectionHandle handle;
  };
  const Candidate handles[] = {
      {x0, y0, SelectionHandle::TopLeft},    {x1, y0, SelectionHandle::TopRight},
      {x0, y1, SelectionHandle::BottomLeft}, {x1, y1, SelectionHandle::BottomRight},
      {mx, y0, SelectionHandle::Top},        {mx, y1, SelectionHandle::Bottom},
      {x0, my, SelectionHandle::Left},       {x1, my, SelectionHandle::Right},
  };
  // Corners are listed first, so where a corner square and a midpoint square overlap on a small
  // selection, the corner wins.
  for (const Candidate& c : handles)
    if (std::fabs(p.x - c.hx) <= kHandleReach && std::fabs(p.y - c.hy) <= kHandleReach) return c.handle;
  // Strict bounds keep the bands off the exact corner coordinates, which the squares above already
  // cover.
  const bool within_x = x0 < p.x && p.x < x1;
  const bool within_y = y0 < p.y && p.y < y1;
  if (within_x && std::fabs(p.y - y0) <= kEdgeBand) return SelectionHandle::Top;
  if (within_x && std::fabs(p.y - y1) <= kEdgeBand) return SelectionHandle::Bottom;
  if (within_y && std::fabs(p.x - x0) <= kEdgeBand) return SelectionHandle::Left;
  if (within_y && std::fabs(p.x - x1) <= kEdgeBand) return SelectionHandle::Right;
  return SelectionHandle::None;
}

Rect snap_rect_to_pixels(Rect r, double s) {
  // A scale that is not a positive number leaves nothing to snap to.
  if (!(s > 0) || !std::isfinite(s)) return r;
  // Example: x = 10.3 at scale 2 gives round(20.6) = 21, so x becomes 10.5.
  const double x = round_half_away(r.x * s) / s;
  const double y = round_half_away(r.y * s) / s;
  const double x1 = round_half_away((r.x + r.width) * s) / s;
  const double y1 = round_half_away((r.y + r.height) * s) / s;
  // The width is the rounded far edge minus the rounded near edge, not a rounded width, so both
  // edges land on pixels.
  return {x, y, x1 - x, y1 - y};
}

void snap_selection_to_pixels(OverlayState& state) {
  if (!state.selection) return;
  if (state.selection_display >= state.displays.size()) fatal("selection display out of range");
  const double s = state.displays[state.selection_display].info.scale;
  state.selection = snap_rect_to_pixels(*state.selection, s);
}

}  // namespace kv
