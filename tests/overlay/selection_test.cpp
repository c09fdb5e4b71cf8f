/*
 * Tests the selection's hit testing and its snapping to device pixels. hit_selection_handle gives
 * None without a selection, takes corner squares reaching 7 pt beyond each corner before edge
 * bands reaching 4 pt, and when corners overlap it picks them in a fixed order with top-left
 * first. snap_rect_to_pixels rounds each edge, not the width, to the 1/scale grid, rounding halves
 * away from zero, and snap_selection_to_pixels applies this with the scale of the selection's
 * display.
 */
#include <gtest/gtest.h>

#include "overlay/editor/selection.h"
#include "overlay_fixture.h"

namespace kv {
namespace {

using testing::make_test_state;
using H = SelectionHandle;

TEST(HitSelectionHandle, HandlesThenBands) {
  OverlayState s = make_test_state();
  EXPECT_EQ(hit_selection_handle(s, {0, 0}), H::None) << "no selection";
  // The cases below give 93 as the outer reach of the top-left square (7 pt out) and 96 as that of
  // the top band (4 pt out), while 92.9 and 95.9 miss.
  s.selection = Rect{100, 100, 200, 100};  // x1 300, y1 200, mid (200, 150)
  struct Case {
    Point p;
    H want;
  };
  const Case cases[] = {
      {{100, 100}, H::TopLeft},     {{300, 100}, H::TopRight},   {{100, 200}, H::BottomLeft},
      {{300, 200}, H::BottomRight}, {{200, 100}, H::Top},         {{200, 200}, H::Bottom},
      {{100, 150}, H::Left},        {{300, 150}, H::Right},
      {{93, 93}, H::TopLeft},       {{92.9, 100}, H::None},       {{307, 207}, H::BottomRight},
      {{150, 96}, H::Top},          {{150, 95.9}, H::None},       {{150, 204}, H::Bottom},
      {{104, 130}, H::Left},        {{296, 170}, H::Right},       {{200, 150}, H::None},
      // Bands are strict along the edge: beyond the corner squares only.
      {{308, 104}, H::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p.x) + "," + ::testing::PrintToString(c.p.y));
    EXPECT_EQ(hit_selection_handle(s, c.p), c.want);
  }
}

// On a 10 x 10 selection the corner squares overlap: (105, 105) is 5 pt from both top-left and
// bottom-right and gets top-left, (108, 108) is 8 pt from top-left and gets bottom-right, and
// (117.5, 100) is 7.5 pt beyond the right edge and gets nothing.
TEST(HitSelectionHandle, SmallSelectionTopLeftWins) {
  OverlayState s = make_test_state();
  s.selection = Rect{100, 100, 10, 10};
  EXPECT_EQ(hit_selection_handle(s, {105, 105}), H::TopLeft);
  EXPECT_EQ(hit_selection_handle(s, {108, 108}), H::BottomRight);
  EXPECT_EQ(hit_selection_handle(s, {108, 100}), H::TopRight);
  EXPECT_EQ(hit_selection_handle(s, {117.5, 100}), H::None);
}

TEST(SnapSelection, RoundsEachEdgeHalfAwayFromZero) {
  struct Case {
    Rect in;
    double scale;
    Rect want;
  };
  const Case cases[] = {
      {{10.3, 0, 50, 50}, 2, {10.5, 0, 50, 50}},      // x1 60.3 -> 60.5
      {{10.25, 0, 50, 50}, 2, {10.5, 0, 50, 50}},     // 20.5 -> 21; far edge 120.5 -> 121
      {{0, 0, 100.25, 50.25}, 2, {0, 0, 100.5, 50.5}},
      {{0.4, 0.6, 9.2, 9.2}, 1, {0, 1, 10, 9}},
      {{5, 5, 10, 10}, 0, {5, 5, 10, 10}},  // no usable scale: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_rect_to_pixels(c.in, c.scale), c.want);
  }
  OverlayState s = make_test_state();
  s.selection_display = 0;  // scale 2
  s.selection = Rect{10.3, 20.2, 30.3, 40.4};
  snap_selection_to_pixels(s);
  // Through display 0 at scale 2: y 20.2 becomes 40.4 px, which rounds to 40 px, or 20 pt; the far
  // edge 60.6 becomes 121.2 px, which rounds to 121 px, or 60.5 pt, for a height of 40.5. The far
  // x edge 40.6 becomes 81.2 px, which rounds to 81 px, so the width is 30.
  EXPECT_EQ(*s.selection, (Rect{10.5, 20, 30, 40.5}));
}

}  // namespace
}  // namespace kv
