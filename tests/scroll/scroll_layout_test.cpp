// Where the border and the control panel of a scrolling capture go.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "scroll/scroll_layout.h"

namespace kv {
namespace {

bool overlap(Rect a, Rect b) {
  return std::min(a.max_x(), b.max_x()) > std::max(a.x, b.x) && std::min(a.max_y(), b.max_y()) > std::max(a.y, b.y);
}

// The frames' area in screen coordinates.
Rect in_screen(Rect capture, double primary_height) {
  return {capture.x, primary_height - (capture.y + capture.height), capture.width, capture.height};
}

TEST(ScrollLayout, PanelBelowAboveBesideOrOverTheAreasTop) {
  const Rect vis{0, 0, 1440, 875};
  struct Row {
    const char* name;
    Rect area;
    double primary_height;
    std::optional<Rect> visible;
    Rect panel, capture, border;
  } rows[] = {
      {"centred 12 points below", {100, 200, 400, 300}, 1000, vis, {135, 444, 330, 44}, {100, 200, 400, 300},
       {96, 496, 408, 308}},
      {"above an area near the bottom", {500, 670, 400, 300}, 1000, vis, {535, 342, 330, 44},
       {500, 670, 400, 300}, {496, 26, 408, 308}},
      {"4 points from the left edge", {0, 200, 100, 300}, 1000, vis, {4, 444, 330, 44}, {0, 200, 100, 300},
       {-4, 496, 108, 308}},
      {"4 points from the right edge", {1300, 200, 100, 300}, 1000, vis, {1106, 444, 330, 44},
       {1300, 200, 100, 300}, {1296, 496, 108, 308}},
      {"a narrow screen keeps the left edge", {20, 200, 100, 300}, 1000, Rect{0, 0, 300, 875}, {4, 444, 330, 44},
       {20, 200, 100, 300}, {16, 496, 108, 308}},
      // Lowering the panel above the area to the visible top would put it
      // over the area: it goes beside it instead.
      {"tall area: to the right, level with its bottom", {100, 150, 400, 830}, 1000, vis, {512, 20, 330, 44},
       {100, 150, 400, 830}, {96, 16, 408, 838}},
      {"tall area at the right: to the left", {1000, 150, 400, 830}, 1000, vis, {658, 20, 330, 44},
       {1000, 150, 400, 830}, {996, 16, 408, 838}},
      {"below an area on the top bar, on the visible frame", {600, 0, 200, 1}, 900, vis, {535, 831, 330, 44},
       {600, 0, 200, 1}, {596, 895, 208, 9}},
      {"beside, kept above the visible bottom", {100, 50, 400, 900}, 1000, Rect{0, 100, 1440, 775},
       {512, 100, 330, 44}, {100, 50, 400, 900}, {96, 46, 408, 908}},
      // No place around the area: the panel sits over its top, and the
      // frames cover the rest.
      {"the whole screen", {0, 0, 1440, 900}, 900, vis, {555, 831, 330, 44}, {0, 81, 1440, 819},
       {-4, -4, 1448, 827}},
      {"no screen: over the area's top", {100, 200, 400, 300}, 1000, std::nullopt, {135, 756, 330, 44},
       {100, 256, 400, 244}, {96, 496, 408, 252}},
      {"no screen, area too low for a strip", {100, 200, 400, 50}, 1000, std::nullopt, {135, 756, 330, 44},
       {100, 200, 400, 50}, {96, 746, 408, 58}},
  };
  for (const Row& r : rows) {
    const ScrollCaptureLayout l = layout_scroll_capture(r.area, r.primary_height, r.visible);
    EXPECT_EQ(l.panel, r.panel) << r.name;
    EXPECT_EQ(l.capture, r.capture) << r.name;
    EXPECT_EQ(l.border, r.border) << r.name;
    EXPECT_EQ(l.held_strip, r.area.height - r.capture.height) << r.name;
  }
}

TEST(ScrollLayout, AWiderPanelAndAnotherDisplayForAnAreaWithNoRoomAround) {
  const Rect vis{0, 0, 1440, 875};
  // A wider panel is centred the same way.
  EXPECT_EQ(layout_scroll_capture({100, 200, 400, 300}, 1000, vis, 380).panel, (Rect{110, 444, 380, 44}));
  EXPECT_EQ(scroll_panel_width(160), 330);
  EXPECT_EQ(scroll_panel_width(120), 330);
  EXPECT_EQ(scroll_panel_width(210.5), 380.5);

  // The whole screen, with displays to the right and far below: the panel
  // goes to the nearest, centred 12 points above its visible bottom, and
  // the frames cover the whole area.
  const std::vector<Rect> others = {{0, -3000, 1920, 1080}, {1440, 0, 1920, 1050}};
  const ScrollCaptureLayout l = layout_scroll_capture({0, 0, 1440, 900}, 900, vis, 330, others);
  EXPECT_EQ(l.panel, (Rect{1440 + 795, 12, 330, 44}));
  EXPECT_EQ(l.capture, (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(l.held_strip, 0);
  // A display narrower than the panel: kept 4 points from its left edge.
  EXPECT_EQ(layout_scroll_capture({0, 0, 1440, 900}, 900, vis, 330, {{1440, 0, 200, 300}}).panel,
            (Rect{1444, 12, 330, 44}));
}

TEST(ScrollLayout, ThePanelNeverCoversTheFramesAndStaysOnTheVisibleFrame) {
  // Areas all over a 1440 x 900 screen whose visible frame leaves out a
  // 25-point bar at the top.
  const double primary = 900;
  const Rect vis{0, 0, 1440, 875};
  int fallbacks = 0;
  for (double x = 0; x < 1440; x += 60)
    for (double y = 0; y < 900; y += 50)
      for (double w : {1.0, 80.0, 330.0, 700.0, 1100.0, 1440.0})
        for (double h : {1.0, 60.0, 300.0, 700.0, 820.0, 900.0}) {
          if (x + w > 1440 || y + h > 900) continue;
          const Rect area{x, y, w, h};
          const ScrollCaptureLayout l = layout_scroll_capture(area, primary, vis);
          const Rect frames = in_screen(l.capture, primary);
          ASSERT_FALSE(overlap(l.panel, frames)) << x << "," << y << " " << w << "x" << h;
          ASSERT_GE(l.panel.x, vis.x + 4) << x << "," << y << " " << w << "x" << h;
          ASSERT_LE(l.panel.max_x(), vis.max_x() - 4) << x << "," << y << " " << w << "x" << h;
          ASSERT_GE(l.panel.y, vis.y) << x << "," << y << " " << w << "x" << h;
          ASSERT_LE(l.panel.max_y(), vis.max_y()) << x << "," << y << " " << w << "x" << h;
          // The frames cover the area, or all of it but the panel's strip
          // at the top.
          ASSERT_EQ(l.capture.x, area.x);
          ASSERT_EQ(l.capture.width, area.width);
          ASSERT_EQ(l.capture.y + l.capture.height, area.y + area.height);
          if (l.capture.height != area.height) {
            ++fallbacks;
            ASSERT_GE(l.capture.height, area.height - 100) << "a strip, not the area";
          }
          // The border's line lies 1.5 to 4 points outside the frames.
          const Rect b = l.border;
          ASSERT_EQ(b.x, frames.x - 4);
          ASSERT_EQ(b.y, frames.y - 4);
          ASSERT_EQ(b.max_x(), frames.max_x() + 4);
          ASSERT_EQ(b.max_y(), frames.max_y() + 4);
        }
  EXPECT_GT(fallbacks, 0) << "the sweep reaches areas with no room around them";
}

}  // namespace
}  // namespace kv
