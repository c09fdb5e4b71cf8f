/*
 * Tests how the overlay finds the window under a point, reads a window's corner radius from screen
 * pixels, and animates the hover highlight. Hit testing and the corner probe are checked against
 * case tables over the windows of make_test_state. refresh_window_highlight takes its start times
 * from the FakePlatform clock and arms a tick timer, which the tests drive by moving the clock and
 * advancing platform.timers. The tick tests move the state into an OverlayInSlot, which the ticks
 * work on. They check that ticks stop the animation on time, and that a slot that is busy or
 * closed neither leaves the animation stuck nor leaves a timer armed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "overlay/editor/window_highlight.h"
#include "overlay_fixture.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::Canvas;
using testing::FakePlatform;
using testing::FakeView;
using testing::make_test_state;
using testing::OverlayInSlot;

// Display 0 is 1440 wide, so Terminal's rectangle is cut at x 1440 there, and the same window
// appears on display 1 from x 0. The Dock's rectangle ends at y 900. The edge case (700, 500) is
// Editor's far corner, so hits include the right and bottom edges.
TEST(WindowAtPoint, FrontMostWindowClippedToTheDisplay) {
  OverlayState s = make_test_state();
  struct Case {
    const char* name;
    uint64_t display;
    Point p;
    std::optional<WindowHit> want;
  };
  const Case cases[] = {
      {"Editor in front of Browser", 0, {600, 350}, WindowHit{{100, 100, 600, 400}, 0}},
      {"Browser alone", 0, {1000, 700}, WindowHit{{500, 300, 700, 500}, 1}},
      {"an edge counts", 0, {700, 500}, WindowHit{{100, 100, 600, 400}, 0}},
      {"Terminal on display 0", 0, {1400, 300}, WindowHit{{1300, 200, 140, 300}, 2}},
      {"Terminal on display 1", 1, {10, 400}, WindowHit{{0, 380, 260, 300}, 2}},
      {"Mail", 1, {500, 500}, WindowHit{{160, 180, 800, 600}, 3}},
      {"Dock partly off the display", 0, {5, 870}, WindowHit{{0, 860, 260, 40}, 4}},
      {"nothing there", 0, {1000, 50}, std::nullopt},
      {"display out of range", 2, {10, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_at_point(s, c.display, c.p), c.want);
  }
  // A front window whose part on this display is empty hides the ones
  // behind it: the point at x 1440 of display 0 is on a window that lies
  // wholly on display 1.
  s.windows.insert(s.windows.begin(), testing::window("Edge", 1440, 0, 100, 900));
  EXPECT_EQ(window_at_point(s, 0, {1440, 300}), std::nullopt);
  // With no windows at all, nothing is hit.
  s.windows.clear();
  EXPECT_EQ(window_at_point(s, 0, {600, 350}), std::nullopt);
}

// A 200 x 100 px buffer: grey desktop, a white window at pixels
// (20, 20)-(120, 80), with the diagonal from each top corner grey for the
// first `left` and `right` pixels.
std::optional<PixelBuffer> corner_pixels(int left, int right) {
  // The white window covers pixel columns 20-119 and rows 20-79.
  Canvas c(200, 100, {120, 120, 120});
  c.fill_rect(20, 20, 100, 60, {255, 255, 255});
  // Greying the first `left` pixels on the diagonal from the top-left corner cuts that corner by
  // that many pixels; the right diagonal runs down and to the left from (119, 20).
  for (int k = 0; k < left; ++k) c.set(20 + k, 20 + k, {120, 120, 120});
  for (int k = 0; k < right; ++k) c.set(119 - k, 20 + k, {120, 120, 120});
  return pixel_buffer_from_image(c.image());
}

TEST(CornerRadiusProbe, Cases) {
  const Rect window{10, 10, 50, 30};  // pixels (20, 20)-(120, 80) at scale 2
  // f is 1 - 1/sqrt(2). A round corner of radius r leaves r * f uncovered along the diagonal on
  // each axis, so k grey pixels at scale s read as k / s / f points: 6 pixels at scale 2 give 3 /
  // f, about 10.24.
  const double f = 0.2928932188134524;
  struct Case {
    const char* name;
    int left, right;
    double scale;
    Rect rect;
    double want;
  };
  // The upper limit lies between 19 and 20 diagonal pixels at scale 2: 19 / 2 / f, about 32.4 pt,
  // is accepted, while 20 gives about 34.1 and falls back to 10. A window at x 150 has its corner
  // at pixel 300, past the 200-pixel buffer.
  const Case cases[] = {
      {"both corners: the smaller", 6, 8, 2, window, 6 / 2.0 / f},
      {"one corner", 0, 8, 2, window, 8 / 2.0 / f},
      {"square corners: fallback", 0, 0, 2, window, 10.0},
      {"square with a one-pixel edge at scale 2: square", 1, 1, 2, window, 1 / 2.0 / f},
      {"square with a one-pixel edge at scale 1", 1, 1, 1, {20, 20, 100, 60}, 1 / f},
      {"largest accepted", 19, 19, 2, window, 19 / 2.0 / f},
      {"34.1 pt: fallback", 20, 20, 2, window, 10.0},
      {"reference pixel outside the image", 6, 8, 2, {150, 10, 50, 30}, 10.0},
      {"walk leaves the image at the right corner", 6, 0, 2, {10, 45, 50, 30}, 10.0},
      {"scale too small to walk", 6, 8, 0.05, window, 10.0},
      {"a rectangle that is not a number", 6, 8, 2, {NAN, NAN, NAN, NAN}, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(probe_corner_radius(corner_pixels(c.left, c.right), c.scale, c.rect), c.want);
  }
  // No pixels at all also gives the fallback.
  EXPECT_EQ(probe_corner_radius(std::nullopt, 2, window), 10.0) << "no pixels";
}

TEST(CornerRadiusProbe, ReadsTheFrozenScreenOfTheHighlightedWindow) {
  FakePlatform platform;
  OverlayState s = make_test_state();
  s.mouse = {300, 300};  // over Editor, whose corners are 12 pt round
  refresh_window_highlight(s);
  ASSERT_EQ(s.hover.mode, HoverMode::FadeIn);
  // The tolerance is half a point, because the probe works in whole pixels.
  EXPECT_NEAR(s.hover.corner_radius, 12, 0.5);
  EXPECT_EQ(s.hover.rect, (Rect{100, 100, 600, 400}));
}

TEST(Highlight, EasingAndProgress) {
  // Progress is clamped to 0 and 1, and it is halfway 0.07 s after the start.
  EXPECT_EQ(highlight_progress(10, 9), 0) << "a clock behind the start";
  EXPECT_NEAR(highlight_progress(10, 10.07), 0.5, 1e-9);
  EXPECT_EQ(highlight_progress(10, 11), 1);
  EXPECT_DOUBLE_EQ(highlight_easing(0.5), 0.875);
  EXPECT_EQ(highlight_easing(0), 0);
  EXPECT_EQ(highlight_easing(1), 1);
}

TEST(Highlight, FadeInGlideAndOtherDisplay) {
  FakePlatform platform;
  OverlayState s = make_test_state();
  // refresh_window_highlight stamps start times from this fake clock, which the test moves by
  // hand.
  const double t0 = platform.clock.t;

  s.mouse = {1000, 700};  // Browser
  refresh_window_highlight(s);
  EXPECT_EQ(s.hover.mode, HoverMode::FadeIn);
  EXPECT_EQ(s.hover.window_index, 1u);
  EXPECT_EQ(s.hover.start_time, t0);
  EXPECT_TRUE(s.animating);
  // The first highlight arms the tick timer.
  EXPECT_EQ(platform.timers.pending(), 1u);

  // Within the same window: nothing restarts.
  platform.clock.t += 0.05;
  s.mouse = {1100, 750};
  refresh_window_highlight(s);
  EXPECT_EQ(s.hover.start_time, t0);
  EXPECT_EQ(platform.timers.pending(), 1u) << "never a second tick timer";

  // To Editor during the fade: glide from Browser's rectangle.
  s.mouse = {300, 300};
  refresh_window_highlight(s);
  EXPECT_EQ(s.hover.mode, HoverMode::Glide);
  EXPECT_EQ(s.hover.from_rect, (Rect{500, 300, 700, 500}));
  EXPECT_EQ(s.hover.rect, (Rect{100, 100, 600, 400}));
  // The glide starts at the moment the pointer changed windows, not at the fade's start.
  EXPECT_EQ(s.hover.start_time, t0 + 0.05);

  // Halfway through the glide back to Browser: it starts where the
  // rectangle is drawn now (e = 0.875 at t = 0.5).
  platform.clock.t += 0.07;
  s.mouse = {1000, 700};
  refresh_window_highlight(s);
  EXPECT_EQ(s.hover.mode, HoverMode::Glide);
  const Rect& from = s.hover.from_rect;
  // From the expected values: x 150, y 125, width 612.5, height 412.5.
  EXPECT_NEAR(from.x, 500 + (100 - 500) * 0.875, 1e-6);
  EXPECT_NEAR(from.y, 300 + (100 - 300) * 0.875, 1e-6);
  EXPECT_NEAR(from.width, 700 + (600 - 700) * 0.875, 1e-6);
  EXPECT_NEAR(from.height, 500 + (400 - 500) * 0.875, 1e-6);

  // Another display: fade in there.
  s.mouse_display = 1;
  s.mouse = {500, 500};
  refresh_window_highlight(s);
  EXPECT_EQ(s.hover.mode, HoverMode::FadeIn);
  EXPECT_EQ(s.hover.display_index, 1u);
  EXPECT_EQ(s.hover.window_index, 3u);

  // Off every window: gone at once.
  s.mouse = {1800, 50};
  refresh_window_highlight(s);
  EXPECT_EQ(s.hover.mode, HoverMode::None);
}

// Each setup is applied after a fade-in has begun, so the test checks that a selection, a drag or
// a tool removes a highlight already shown.
TEST(Highlight, NoneWithASelectionADragOrATool) {
  FakePlatform platform;
  const std::function<void(OverlayState&)> setups[] = {
      [](OverlayState& s) { s.selection = Rect{0, 0, 10, 10}; },
      [](OverlayState& s) { s.drag.mode = DragModeKind::NewSelection; },
      [](OverlayState& s) { s.tool = Tool::Ruler; },
  };
  for (auto& setup : setups) {
    OverlayState s = make_test_state();
    s.mouse = {300, 300};
    refresh_window_highlight(s);
    ASSERT_EQ(s.hover.mode, HoverMode::FadeIn);
    setup(s);
    refresh_window_highlight(s);
    EXPECT_EQ(s.hover.mode, HoverMode::None);
  }
}

TEST(Highlight, TicksRunTheAnimationAndStop) {
  FakePlatform platform;
  OverlayState st = make_test_state();
  // The view counts the redraws the ticks ask for.
  auto view = std::make_shared<FakeView>(nullptr, nullptr);
  st.views.push_back(view);
  st.mouse = {300, 300};
  // From here the state lives in the overlay slot, where the ticks reach it, so the test touches
  // it only through slot.with.
  OverlayInSlot slot(std::move(st));
  slot.with([](OverlayState& s) { refresh_window_highlight(s); });

  // 0.1 s is still inside the 0.14 s fade; by 0.2 s the fade has ended.
  platform.timers.advance(0.1);
  EXPECT_TRUE(slot.with([](OverlayState& s) { return s.animating; }));
  platform.timers.advance(0.1);
  EXPECT_FALSE(slot.with([](OverlayState& s) { return s.animating; }));
  EXPECT_EQ(platform.timers.pending(), 0u) << "no timer while nothing animates";
  // 0.14 s at 120 ticks a second, give or take the tick that sees t reach 1.
  EXPECT_GE(view->redraws, 16);
  EXPECT_LE(view->redraws, 18);

  // A mode of none clears `animating` on the next tick.
  slot.with([](OverlayState& s) {
    // Moving to Browser restarts the highlight, and the pen then drops it.
    s.mouse = {1000, 700};
    refresh_window_highlight(s);
    s.tool = Tool::Pen;
    refresh_window_highlight(s);
  });
  platform.timers.advance(kHighlightTick);
  EXPECT_FALSE(slot.with([](OverlayState& s) { return s.animating; }));
  EXPECT_EQ(platform.timers.pending(), 0u);
}

TEST(Highlight, TickThatFindsTheSlotBusyTriesAgain) {
  FakePlatform platform;
  OverlayState st = make_test_state();
  st.mouse = {300, 300};
  OverlayInSlot slot(std::move(st));
  slot.with([](OverlayState& s) { refresh_window_highlight(s); });
  {
    auto busy = overlay_slot().borrow("test");  // a reader holds the state
    platform.timers.advance(0.5);               // every tick in here is turned away
    // The timer stays armed while the slot is borrowed, so the animation goes on once the slot is
    // free.
    EXPECT_EQ(platform.timers.pending(), 1u);
  }
  // The borrow outlasted the fade, so the first free tick finds it over and stops.
  platform.timers.advance(kHighlightTick);
  EXPECT_FALSE(slot.with([](OverlayState& s) { return s.animating; }));
  EXPECT_EQ(platform.timers.pending(), 0u);
  // A later highlight animates again.
  slot.with([](OverlayState& s) {
    s.mouse = {1000, 700};
    refresh_window_highlight(s);
    EXPECT_TRUE(s.animating);
  });
  // Stopping left nothing stuck: the new fade arms a fresh timer.
  EXPECT_EQ(platform.timers.pending(), 1u);
}

TEST(Highlight, TickAfterTheOverlayClosed) {
  FakePlatform platform;
  {
    OverlayState st = make_test_state();
    st.mouse = {300, 300};
    OverlayInSlot slot(std::move(st));
    slot.with([](OverlayState& s) { refresh_window_highlight(s); });
  }
  // The slot was emptied when `slot` left its scope, so the tick finds no overlay and does not
  // rearm.
  platform.timers.advance(0.1);
  EXPECT_EQ(platform.timers.pending(), 0u);
}

}  // namespace
}  // namespace kv
