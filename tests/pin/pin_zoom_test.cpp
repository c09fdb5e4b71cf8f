// The arithmetic of a pin's window: zoom around the pointer within its
// bounds, the factor of a scroll step, and frames a window can have.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "pin/pin_zoom.h"

namespace kv {
namespace {

// Each field is compared within 1e-9 instead of exactly, because frames come out of scaling by
// factors such as 1.5. The case name is attached to every failure.
void expect_rect_near(const Rect& got, const Rect& want, const char* name) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << name;
  EXPECT_NEAR(got.y, want.y, 1e-9) << name;
  EXPECT_NEAR(got.width, want.width, 1e-9) << name;
  EXPECT_NEAR(got.height, want.height, 1e-9) << name;
}

// The point under the pointer keeps its place as a fraction of the frame. For example, {100, 100,
// 200, 100} zoomed by 1.5 at (150, 175), a quarter across and three quarters along y, gives 300 by
// 150 at x = 150 - 0.25 * 300 = 75 and y = 175 - 0.75 * 150 = 62.5. A pointer far outside the
// frame zooms about its centre. A factor of 0 or less, or NaN, gives the narrowest width, 60.
TEST(ZoomPin, ResizesAroundThePointerWithinItsBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Point far_away{5000, 5000};
  struct Case {
    const char* name;
    Rect frame;
    uint32_t image_w, image_h;
    double factor;
    Point mouse;
    Rect want;
  } cases[] = {
      {"not narrower than 60", {0, 0, 100, 50}, 200, 100, 0.5, far_away, {20, 10, 60, 30}},
      {"not wider than 8000", {0, 0, 7000, 3500}, 200, 100, 2, far_away, {-500, -250, 8000, 4000}},
      {"a pinch of -1.5 gives the narrowest, the height follows", {0, 0, 300, 100}, 600, 300, 1 - 1.5, far_away,
       {120, 35, 60, 30}},
      {"a factor of 1 snaps the height to the image's aspect", {0, 0, 300, 100}, 600, 300, 1, far_away,
       {0, -25, 300, 150}},
      {"the bottom-left corner under the pointer stays", {100, 100, 200, 100}, 200, 100, 2, {100, 100},
       {100, 100, 400, 200}},
      {"the top-right corner under the pointer stays", {100, 100, 200, 100}, 200, 100, 2, {300, 200},
       {-100, 0, 400, 200}},
      {"the point under the pointer stays", {100, 100, 200, 100}, 200, 100, 1.5, {150, 175},
       {75, 62.5, 300, 150}},
      {"an image 0 wide counts as 1 wide", {0, 0, 100, 100}, 0, 2, 1, far_away, {0, -50, 100, 200}},
      {"a factor that is no number gives the narrowest", {0, 0, 100, 100}, 100, 100, nan, far_away,
       {20, 20, 60, 60}},
      // 40000 rows 1000 wide: 800 wide would be 32000 tall.
      {"a tall image stops at the longest side, keeping its aspect", {0, 0, 400, 16000}, 1000, 40000, 2, {0, 0},
       {0, 0, 400, 16000}},
      {"a tall narrow image gets narrower than 60 to stay within bounds", {0, 0, 10, 4000}, 100, 40000, 1, {0, 0},
       {0, 0, 40, 16000}},
      {"a sliver of an image keeps one point of height", {0, 0, 800, 1}, 8000, 1, 1, {0, 0}, {0, 0, 800, 1}},
      {"a one-pixel column stays one point wide", {0, 0, 1, 100}, 1, 40000, 1, {0, 0}, {0, 0, 1, 16000}},
  };
  // In the tall cases the side bound wins over the 60 minimum. A 100 by 40000 image is 400 times
  // as tall as wide, so 60 wide would be 24000 tall, past the 16000 these cases allow, and the
  // width falls to 16000 / 400 = 40. A 1-wide column still keeps 1 point of width rather than 0.4.
  for (const Case& c : cases)
    expect_rect_near(zoomed_pin_frame(c.frame, c.image_w, c.image_h, c.factor, c.mouse), c.want, c.name);
}

// Repeated doubling from 60 by 2400 must clamp at every step while keeping the image's 40000 /
// 1000 = 40 aspect, and must end exactly on the height bound.
TEST(ZoomPin, NoZoomedSidePassesTheBoundAtAnyFactor) {
  // A 40000-row capture zoomed in again and again.
  Rect f{0, 0, 60, 2400};
  for (int i = 0; i < 40; ++i) {
    f = zoomed_pin_frame(f, 1000, 40000, 2, {f.x + 1, f.y + 1});
    EXPECT_LE(f.height, kPinMaxSide);
    EXPECT_LE(f.width, kPinMaxWidth);
    EXPECT_NEAR(f.height / f.width, 40.0, 1e-9);
  }
  EXPECT_EQ(f.height, kPinMaxSide);
  // 32767 device pixels a side is the most an X11 window can have.
  EXPECT_LE(kPinMaxSide * 2, 32767);
}

// By the cases, a precise delta gives 1 + dy / 100 and a line delta gives 1 + 0.08 * dy, both held
// within 0.5 to 2. So 150 precise gives 2, -10 in lines gives 0.5, and a delta of 0 gives no
// factor.
TEST(ZoomPin, ScrollStepFactor) {
  struct Case {
    double dy;
    bool precise;
    std::optional<double> want;
  } cases[] = {
      {150, true, 2.0},   // not 2.5
      {-10, false, 0.5},  // not 0.2
      {1, false, 1.08},   {-1, false, 0.92}, {0.125, false, 1.01},  // one fine step of a high-resolution wheel
      {10, true, 1.1},    {-30, true, 0.7},  {0, true, std::nullopt}, {0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = scroll_zoom_factor(c.dy, c.precise);
    // ASSERT ends the case before a value is read from an empty optional.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.dy;
    if (got) EXPECT_NEAR(*got, *c.want, 1e-12) << c.dy << (c.precise ? " precise" : " lines");
  }
}

// A frame that is too big shrinks to fit while keeping x and y + height: 1000 by 40000 at y = 100
// becomes 400 by 16000 at y = 100 + 40000 - 16000 = 24100. A zero side becomes 1, a NaN or
// infinite position becomes 0, and a NaN width becomes 1.
TEST(ZoomPin, FramesAWindowCanHave) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rect frame, want;
  } cases[] = {
      {"an ordinary frame stays as it is", {10.5, 20.25, 300.5, 200.75}, {10.5, 20.25, 300.5, 200.75}},
      {"too tall: shrinks keeping its aspect and top-left corner", {0, 100, 1000, 40000}, {0, 24100, 400, 16000}},
      {"too wide", {-50, 0, 32000, 100}, {-50, 50, 16000, 50}},
      {"no size", {5, 5, 0, 0}, {5, 5, 1, 1}},
      {"not numbers", {nan, inf, nan, 20}, {0, 0, 1, 20}},
  };
  for (const Case& c : cases) expect_rect_near(bounded_pin_frame(c.frame), c.want, c.name);
}

}  // namespace
}  // namespace kv
