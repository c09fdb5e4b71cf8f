/*
 * Tests the transient notice: show_overlay_notice raises notice_generation and starts a timer, and
 * that timer clears the notice and redraws only if no later notice replaced it and the overlay
 * slot can be borrowed when it fires. size_notice drops a zero fraction and keeps a half.
 * quit_after_delay counts a termination when called on the main thread but not from another
 * thread.
 */
#include <gtest/gtest.h>

#include "overlay/editor/notice.h"
#include "overlay_fixture.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;
using testing::FakeView;
using testing::make_test_state;
using testing::OverlayInSlot;

// Reads the notice through a shared borrow of the overlay slot, so it must not be called while a
// `with` call holds the exclusive borrow.
std::optional<std::string> notice_now() {
  auto s = overlay_slot().borrow("test");
  return s->notice;
}

// Timeline: "first" at 0 s (its timer is due at 1.2), "second" at 1.0 s (due at 2.2). At 1.3 the
// first timer has fired but finds generation 2, so it neither clears nor redraws. At 2.15 nothing
// has changed, and at 2.25 the second timer clears the notice with one redraw.
TEST(OverlayNotice, OnlyTheLatestTimerClears) {
  FakePlatform platform;
  OverlayState st = make_test_state();
  auto view = std::make_shared<FakeView>(nullptr, nullptr);
  st.views.push_back(view);
  OverlayInSlot slot(std::move(st));
  slot.with([](OverlayState& s) { show_overlay_notice(s, "first"); });
  platform.timers.advance(1.0);
  slot.with([](OverlayState& s) { show_overlay_notice(s, "second"); });
  // From a fresh state each show adds one, so two shows give 2.
  EXPECT_EQ(slot.with([](OverlayState& s) { return s.notice_generation; }), 2u);
  platform.timers.advance(0.3);  // the first timer fires at 1.2 s
  EXPECT_EQ(notice_now(), "second");
  EXPECT_EQ(view->redraws, 0);
  platform.timers.advance(0.85);
  EXPECT_EQ(notice_now(), "second");
  platform.timers.advance(0.1);  // 1.2 s after the second
  EXPECT_EQ(notice_now(), std::nullopt);
  EXPECT_EQ(view->redraws, 1);
}

// A timer that finds the slot borrowed gives up rather than waiting, and the notice stays up until
// a later notice's timer clears it.
TEST(OverlayNotice, TimerThatFindsTheSlotBusyLeavesTheNotice) {
  FakePlatform platform;
  OverlayInSlot slot(make_test_state());
  slot.with([](OverlayState& s) { show_overlay_notice(s, "Size 4"); });
  {
    // Holding this borrow while the clock passes 1.2 s is what makes the timer find the slot busy.
    auto busy = overlay_slot().borrow("test");
    platform.timers.advance(2);
  }
  EXPECT_EQ(notice_now(), "Size 4");
  slot.with([](OverlayState& s) { show_overlay_notice(s, "Size 4.5"); });
  platform.timers.advance(1.2);
  EXPECT_EQ(notice_now(), std::nullopt);
}

TEST(OverlayNotice, SizeTexts) {
  EXPECT_EQ(size_notice(4.0), "Size 4");
  EXPECT_EQ(size_notice(3.5), "Size 3.5");
  EXPECT_EQ(size_notice(20), "Size 20");
  EXPECT_EQ(size_notice(1), "Size 1");
  EXPECT_EQ(size_notice(12.5), "Size 12.5");
}

TEST(QuitAfterDelay, OnlyOnTheMainThread) {
  FakePlatform platform;
  quit_after_delay();
  EXPECT_EQ(platform.app.terminations, 1);
  std::thread([] { quit_after_delay(); }).join();
  EXPECT_EQ(platform.app.terminations, 1);
}

}  // namespace
}  // namespace kv
