#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "ui/panels.h"
#include "ui/toast.h"

namespace kv {
namespace {

using testing::FakePanel;
using testing::FakePlatform;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.screens.list = {
        {{0, 0, 1440, 900}, {0, 40, 1440, 835}, 2},
        {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 1},
    };
    p.screens.mouse = {100, 100};
  }
  void TearDown() override { p.timers.advance(10); }  // leave no toast behind
  FakePanel* last() { return p.panels.last(); }
  FakePlatform p;
};

TEST_F(ToastTest, CapsuleSitsAboveTheBottomOfTheScreenUnderThePointer) {
  p.screens.mouse = {2000, 500};
  show_toast("Copied to clipboard");
  FakePanel* t = last();
  // 19 characters of 7 pt, 17 pt tall, 18/10 pt margins.
  const double w = 19 * 7 + 36, h = 17 + 20;
  const PanelDescription& d = t->description;
  EXPECT_EQ(d.role, PanelRole::Toast);
  EXPECT_EQ(d.frame, (Rect{1440 + 960 - w / 2, 80, w, h}));
  const auto* capsule = std::get_if<CapsuleBackground>(&d.background);
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(*capsule, (CapsuleBackground{"Copied to clipboard", 14, {18, 10}, h / 2}));
  EXPECT_EQ(d.level, 27);
  EXPECT_TRUE(d.passes_input_through);
  EXPECT_EQ(d.keyboard, PanelKeyboard::Never);
  EXPECT_FALSE(d.shadow);
  EXPECT_TRUE(d.on_every_workspace);
  EXPECT_EQ(d.content, nullptr);
  EXPECT_TRUE(t->visible);
}

TEST_F(ToastTest, PlacementFallsBackToMainScreenThenFixedAnchor) {
  // On the right or top edge still counts; the shared edge goes to the first screen.
  struct Case {
    Point mouse;
    bool screens;
    double centre_x, bottom;
  } cases[] = {
      {{1440, 900}, true, 720, 120},        // shared edge, top: first screen
      {{3360, 1080}, true, 2400, 80},       // right/top corner of the second
      {{-50, -50}, true, 720, 120},         // off every screen: main screen
      {{-50, -50}, false, 400, 80},         // no screen at all
  };
  for (const auto& c : cases) {
    if (!c.screens) p.screens.list.clear();
    p.screens.mouse = c.mouse;
    show_toast("x");
    Rect f = last()->frame();
    EXPECT_DOUBLE_EQ(f.x + f.width / 2, c.centre_x) << c.mouse.x;
    EXPECT_DOUBLE_EQ(f.y, c.bottom) << c.mouse.x;
  }
}

TEST_F(ToastTest, NewerToastReplacesOlderAndOnlyItsOwnTimerHidesIt) {
  show_toast("one");
  FakePanel* one = last();
  p.timers.advance(1.0);
  show_toast("two");
  FakePanel* two = last();
  EXPECT_FALSE(one->visible) << "replaced at once";
  p.timers.advance(1.0);  // t = 2.0: the second toast is shown now
  show_toast("three");
  FakePanel* three = last();
  EXPECT_FALSE(two->visible);
  p.timers.advance(1.59);  // t = 3.59: timers of one (1.6) and two (2.6) did nothing
  ASSERT_NE(current_toast_message(), nullptr);
  EXPECT_EQ(*current_toast_message(), "three");
  EXPECT_TRUE(three->visible);
  p.timers.advance(0.02);  // t = 3.61
  EXPECT_FALSE(three->visible);
  EXPECT_EQ(current_toast_message(), nullptr);
}

TEST_F(ToastTest, EmptyMessageStillGetsMargins) {
  show_toast("");
  EXPECT_EQ(last()->frame().width, 36);
  EXPECT_EQ(last()->frame().height, 37);
}

}  // namespace
}  // namespace kv
