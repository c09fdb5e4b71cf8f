/*
 * Checks two things. First, that output_copy_for picks, for a capture rectangle in layout points,
 * the output whose copy holds it, and that copied_pixels turns that rectangle into that output's
 * device pixels. Second, that DamageWatchState reports damage meeting its area, or an assumed
 * change, only once per rearm, and nothing after end().
 */
#include "platform/wayland/damage_watch.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(WaylandDamageWatch, TheWatchedPixelsAreThoseTheCopyTakes) {
  // Layout points 960 x 540 shown as 1920 x 1080 pixels is scale 2, so a half point lands on an
  // odd device pixel: 100.5 becomes 201.
  const WaylandOutput scaled{31, "A", {0, 0, 960, 540}, 1920, 1080};
  // Output B spans x 960 to 2880. A capture from x 2800 keeps 2880 - 2800 = 80 pixels, starting at
  // 2800 - 960 = 1840.
  const WaylandOutput plain{32, "B", {960, 0, 1920, 1080}, 1920, 1080};
  const std::vector<WaylandOutput> outputs{scaled, plain};
  struct Case {
    const char* what;
    Rect capture;
    DevicePixelArea pixels;
  } cases[] = {
      {"a whole output", {960, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {"half points at scale 2", {100.5, 60.5, 50, 20}, {201, 121, 100, 40}},
      {"whole points at scale 2", {10, 20, 30, 40}, {20, 40, 60, 80}},
      {"scale 1, cut to the output", {2800, 1000, 200, 200}, {1840, 1000, 80, 80}},
  };
  for (const Case& c : cases) {
    const std::optional<OutputCopy> copy = output_copy_for(outputs, c.capture);
    ASSERT_TRUE(copy) << c.what;
    // copy->output indexes `outputs`, so the pixel mapping uses the output the copy chose.
    EXPECT_EQ(copied_pixels(*copy, outputs[copy->output]), c.pixels) << c.what;
  }
}

// Areas are half-open. A damage rectangle {90, 60, 10, 10} ends at pixel 99, just short of 100,
// and an empty rectangle meets nothing.
TEST(WaylandDamageWatch, DamageMeetingTheAreaIsReportedOnceUntilRearmed) {
  // The area: device pixels 100 to 199 across, 50 to 99 down.
  const DevicePixelArea area{100, 50, 100, 50};
  struct Case {
    const char* what;
    DevicePixelArea damage;
    bool meets;
  } cases[] = {
      {"inside", {120, 60, 5, 5}, true},
      {"over its edge", {90, 40, 11, 11}, true},
      {"around it", {0, 0, 1920, 1080}, true},
      {"its last pixel", {199, 99, 1, 1}, true},
      {"just left of it", {90, 60, 10, 10}, false},
      {"just right of it", {200, 60, 10, 10}, false},
      {"just above it", {120, 40, 10, 10}, false},
      {"just below it", {120, 100, 10, 10}, false},
      {"empty, inside", {120, 60, 0, 0}, false},
  };
  for (const Case& c : cases) {
    DamageWatchState watch(area);
    const auto& d = c.damage;
    EXPECT_EQ(watch.damaged(d.x, d.y, d.width, d.height), c.meets) << c.what;
    // Once reported, more damage is no news until the watch is rearmed.
    if (c.meets) {
      EXPECT_FALSE(watch.damaged(120, 60, 5, 5)) << c.what;
    }
  }

  DamageWatchState watch(area);
  EXPECT_TRUE(watch.damaged(120, 60, 5, 5));
  EXPECT_FALSE(watch.damaged(120, 60, 5, 5)) << "not rearmed";
  watch.rearm();
  // Damage outside the area does not use up the rearm, so the next damage inside is still
  // reported.
  EXPECT_FALSE(watch.damaged(0, 0, 10, 10)) << "elsewhere";
  EXPECT_TRUE(watch.damaged(120, 60, 5, 5)) << "rearmed";
  watch.rearm();
  EXPECT_TRUE(watch.assume_changed()) << "a change assumed, armed";
  EXPECT_FALSE(watch.assume_changed()) << "a change assumed, not rearmed";
  watch.rearm();
  // Even a freshly rearmed watch reports nothing once ended.
  watch.end();
  EXPECT_TRUE(watch.ended());
  EXPECT_FALSE(watch.damaged(120, 60, 5, 5)) << "ended";
}

}  // namespace
}  // namespace kv
