// Redraws ask each view for the areas that changed since its last frame.
#include <gtest/gtest.h>

#include <memory>

#include "overlay/editor/frame_areas.h"
#include "overlay/editor/notice.h"
#include "overlay/editor/redraw.h"
#include "overlay/editor/window_highlight.h"
#include "overlay_fixture.h"
#include "support/fake_platform.h"

namespace kv::testing {
namespace {

// One fake view per display; clear() resets their redraw counts and recorded areas so that each
// phase counts only its own repaints.
struct Views {
  std::shared_ptr<FakeView> left = std::make_shared<FakeView>(nullptr, nullptr);
  std::shared_ptr<FakeView> right = std::make_shared<FakeView>(nullptr, nullptr);
  void add_to(OverlayState& s) { s.views = {left, right}; }
  void clear() {
    for (auto* v : {left.get(), right.get()}) v->redraws = 0, v->areas.clear();
  }
};

// Three phases: a first redraw repaints each view whole (no areas recorded), a second finds
// nothing changed, and setting a notice repaints one small area on display 0 only.
TEST(Redraw, AViewIsDrawnWholeUntilItsFrameIsKnownThenOnlyWhatChanges) {
  FakePlatform platform;
  RoughMetrics metrics;
  Service<OverlayTextMetrics>::Scoped metrics_installed{&metrics};
  Views views;
  OverlayState st = make_test_state();
  st.selection = Rect{200, 200, 400, 300};
  views.add_to(st);
  OverlayInSlot slot(std::move(st));

  redraw_overlay_views();
  EXPECT_EQ(views.left->redraws, 1);
  EXPECT_TRUE(views.left->areas.empty()) << "the whole view";
  EXPECT_EQ(views.right->redraws, 1);

  // Resets the counters so that the second redraw shows only what changed after the first.
  views.clear();
  redraw_overlay_views();
  EXPECT_EQ(views.left->redraws + views.right->redraws, 0) << "nothing changed";

  slot.with([](OverlayState& s) { s.notice = "Size 4"; });
  redraw_overlay_views();
  ASSERT_EQ(views.left->areas.size(), 1u);
  const Rect a = views.left->areas[0];
  // 720 is half of display 0's 1440 pt width, so the repainted area must straddle the display's
  // horizontal middle at y 92.
  EXPECT_TRUE(a.y < 92 && 92 < a.max_y() && a.x < 720 && 720 < a.max_x()) << "the notice's pill";
  // The area is bounded well below the view's size, so a whole-view repaint would fail here.
  EXPECT_LT(a.width * a.height, 100 * 40);
  EXPECT_EQ(views.right->redraws, 0) << "a notice shows on the display under the pointer only";
}

// The highlight fade is driven by timer ticks, each of which repaints only part of the left view;
// once the fade ends, a redraw finds nothing left to paint.
TEST(Redraw, TheHighlightAnimationRepaintsItsAreasAndThenNothing) {
  FakePlatform platform;
  RoughMetrics metrics;
  Service<OverlayTextMetrics>::Scoped metrics_installed{&metrics};
  Views views;
  OverlayState st = make_test_state();
  views.add_to(st);
  // (300, 300) lies inside Editor (100, 100, 600, 400) on display 0, so a highlight is shown
  // there.
  st.mouse = {300, 300};
  OverlayInSlot slot(std::move(st));
  slot.with([](OverlayState& s) {
    refresh_window_highlight(s);
    note_views_shown(s);
  });
  // At least 8 repaints must fall within 0.3 s of ticks.
  platform.timers.advance(0.3);
  EXPECT_GE(views.left->redraws, 8);
  EXPECT_FALSE(views.left->areas.empty());
  for (const Rect& a : views.left->areas) EXPECT_LT(a.width * a.height, 1440.0 * 900 / 2) << "never the whole view";
  EXPECT_EQ(views.right->redraws, 0);
  views.clear();
  redraw_overlay_views();
  EXPECT_EQ(views.left->redraws, 0) << "the fade is over";
}

}  // namespace
}  // namespace kv::testing
