/*
 * Checks how the compositor's output layout maps to screen coordinates and how a capture rectangle
 * becomes a copy of one output. Screen coordinates start at the first output's top-left with y up,
 * so moving the whole layout changes nothing. A capture takes the output it overlaps most and asks
 * for the whole points around it, with no region when it is the whole output. It then cuts its own
 * rounded device pixels from that copy, and reports its size in device pixels.
 */
#include "platform/wayland/output_layout.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// The test session's layout: a scale-2 output at the origin, a scale-1
// output beside it, a third below the first with the whole layout moved.
std::vector<WaylandOutput> layout(double dx = 0, double dy = 0) {
  // The expected scales 2, 1 and 1.5 match pixel width over logical width: 1920/960, 1920/1920 and
  // 1920/1280.
  return {{31, "A", {dx + 0, dy + 0, 960, 540}, 1920, 1080},
          {32, "B", {dx + 960, dy + 0, 1920, 1080}, 1920, 1080},
          {33, "C", {dx + 0, dy + 540, 1280, 720}, 1920, 1080}};
}

TEST(WaylandOutputLayout, ScreensFlipAboutTheFirstOutputAndKeepFractionalScales) {
  for (double shift : {0.0, -500.0}) {
    const std::vector<ScreenInfo> s = screens_of(layout(shift, shift));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].frame, (Rect{0, 0, 960, 540})) << shift;
    EXPECT_EQ(s[0].backing_scale_factor, 2);
    // Its top is level with the first output's top: y up from the first's
    // bottom edge.
    EXPECT_EQ(s[1].frame, (Rect{960, -540, 1920, 1080})) << shift;
    EXPECT_EQ(s[1].backing_scale_factor, 1);
    // The third output is 540 points down and 720 high, so its screen y is 540 - (540 + 720) =
    // -720.
    EXPECT_EQ(s[2].frame, (Rect{0, -720, 1280, 720})) << shift;
    EXPECT_EQ(s[2].backing_scale_factor, 1.5);
    EXPECT_EQ(s[1].visible_frame, s[1].frame);
  }
  EXPECT_TRUE(screens_of({}).empty());
}

TEST(WaylandOutputLayout, PointsConvertBothWays) {
  const auto outputs = layout(100, 50);
  const Point logical{1500, 300};
  const Point screen = screen_point_of(outputs, logical);
  // The first output sits at (100, 50), so x is 1500 - 100 and y is (50 + 540) - 300 = 290.
  EXPECT_EQ(screen, (Point{1400, 290}));
  EXPECT_EQ(logical_point_of(outputs, screen), logical);
  EXPECT_EQ(logical_rect_of(outputs, {960, -540, 1920, 1080}), (Rect{1060, 50, 1920, 1080}));
}

TEST(WaylandOutputLayout, CaptureRequestsBecomeCopiesOfOneOutput) {
  const auto outputs = layout(-200, 10);
  // The compositor copies whole points; the request's own device pixels
  // (rounded as on X11) are cut from that copy.
  struct Crop {
    uint32_t x, y, width, height;
  };
  struct Case {
    const char* what;
    Rect capture;
    std::optional<size_t> output;
    std::optional<Rect> region;
    uint32_t width, height;
    Crop crop;
  } cases[] = {
      {"the first output whole", {0, 0, 960, 540}, 0, std::nullopt, 1920, 1080, {0, 0, 1920, 1080}},
      {"the second output whole", {960, 0, 1920, 1080}, 1, std::nullopt, 1920, 1080, {0, 0, 1920, 1080}},
      {"a fractional scale", {0, 540, 1280, 720}, 2, std::nullopt, 1920, 1080, {0, 0, 1920, 1080}},
      {"a point of the first", {0, 0, 1, 1}, 0, Rect{0, 0, 1, 1}, 2, 2, {0, 0, 2, 2}},
      {"half points at scale 2: odd device pixels", {100.5, 60.5, 50, 20}, 0, Rect{100, 60, 51, 21}, 100, 40,
       {1, 1, 100, 40}},
      {"a quarter point at scale 2 rounds half away", {10.25, 3, 4, 2}, 0, Rect{10, 3, 5, 2}, 8, 4, {1, 0, 8, 4}},
      {"half a point at scale 1 rounds half away", {1000.5, 20, 100, 50}, 1, Rect{41, 20, 100, 50}, 100, 50,
       {0, 0, 100, 50}},
      {"a fractional scale's part", {0.5, 540.5, 10, 10}, 2, Rect{0, 0, 11, 11}, 15, 15, {1, 1, 15, 15}},
      {"across two: the one it overlaps most, cut to it", {900, 100, 200, 100}, 1, Rect{0, 100, 140, 100}, 200, 100,
       {0, 0, 140, 100}},
      {"beyond every output", {5000, 0, 10, 10}, std::nullopt, std::nullopt, 0, 0, {}},
      {"empty", {0, 0, 0, 10}, std::nullopt, std::nullopt, 0, 0, {}},
  };
  // Capture rectangles are from the first output's top-left, y down. At scale 2, {100.5, 60.5, 50,
  // 20} is device pixels 201..301 by 121..161. The whole points around them are 100..151 by
  // 60..81, and the crop starts one pixel in. Across two outputs, the 140-point overlap with the
  // second beats the 60-point one with the first, yet width stays the request's 200.
  for (const Case& c : cases) {
    const std::optional<OutputCopy> copy = output_copy_for(outputs, c.capture);
    ASSERT_EQ(copy.has_value(), c.output.has_value()) << c.what;
    if (!copy) continue;
    EXPECT_EQ(copy->output, *c.output) << c.what;
    EXPECT_EQ(copy->region, c.region) << c.what;
    EXPECT_EQ(copy->width, c.width) << c.what;
    EXPECT_EQ(copy->height, c.height) << c.what;
    EXPECT_EQ(copy->crop_x, c.crop.x) << c.what;
    EXPECT_EQ(copy->crop_y, c.crop.y) << c.what;
    EXPECT_EQ(copy->crop_width, c.crop.width) << c.what;
    EXPECT_EQ(copy->crop_height, c.crop.height) << c.what;
  }
  EXPECT_FALSE(output_copy_for({}, {0, 0, 10, 10}));
}

}  // namespace
}  // namespace kv
