/*
 * Checks the mapping between toolkit points and X root pixels across screens of different scales.
 * Each ScreenMap entry pairs a rectangle in points with one in root pixels and a scale.
 * request_to_pixels turns a requested rectangle into pixels through the screen it overlaps most.
 * window_pixels_to_points goes the other way through the screen holding the window's top-left.
 * build_screen_map joins the toolkit's screens to the X monitors by name.
 */
#include "platform/x11/screen_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

// A 1920x1080 screen of scale 1, with a 1920x1080-pixel screen of scale 2
// on its right: in points the right one is 960x540 at its native top-left.
const ScreenMap kScaledRight{
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1},
    {{1920, 0, 960, 540}, {1920, 0, 1920, 1080}, 2},
};

// The first screen at root x 1280, with a 1280x1024 screen on its left: that
// one has negative capture coordinates.
const ScreenMap kScreenOnTheLeft{
    {{0, 0, 1920, 1080}, {1280, 0, 1920, 1080}, 1},
    {{-1280, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1},
};

TEST(ScreenMap, RequestPointsBecomeRootPixels) {
  struct Case {
    const char* what;
    const ScreenMap* map;
    Rect points;
    std::optional<PixelRect> want;
  } cases[] = {
      {"scale 1, halves round away from zero", &kScaledRight, {10.5, 20.25, 100, 50}, PixelRect{11, 20, 100, 50}},
      {"scale 2", &kScaledRight, {1930, 5, 30, 40}, PixelRect{1940, 10, 60, 80}},
      {"scale 2, fractions", &kScaledRight, {1920.25, 0.75, 10.3, 10.2}, PixelRect{1921, 2, 21, 20}},
      {"whole scaled screen", &kScaledRight, {1920, 0, 960, 540}, PixelRect{1920, 0, 1920, 1080}},
      {"straddling: the screen it overlaps most", &kScaledRight, {1910, 0, 40, 10}, PixelRect{1900, 0, 80, 20}},
      {"in the gap below the scaled screen", &kScaledRight, {2000, 600, 10, 10}, std::nullopt},
      {"left screen, negative points", &kScreenOnTheLeft, {-1280, 0, 10, 10}, PixelRect{0, 0, 10, 10}},
      {"first screen, moved in root", &kScreenOnTheLeft, {0, 0, 1920, 1080}, PixelRect{1280, 0, 1920, 1080}},
      {"beyond the root: negative pixels round away", &kScreenOnTheLeft, {-1300.5, 0, 50, 50},
       PixelRect{-21, 0, 50, 50}},
      {"no map: points are pixels", nullptr, {3.5, 4.5, 10, 10}, PixelRect{4, 5, 10, 10}},
      {"less than half a pixel wide", nullptr, {0, 0, 0.4, 10}, std::nullopt},
      {"empty", &kScaledRight, {10, 10, 0, 10}, std::nullopt},
      {"negative size", &kScaledRight, {10, 10, -5, 10}, std::nullopt},
      {"not a number", &kScaledRight, {NAN, 0, 10, 10}, std::nullopt},
      {"infinite", nullptr, {0, 0, INFINITY, 10}, std::nullopt},
  };
  // An empty map stands for the null cases: points are taken as pixels and only rounded.
  const ScreenMap none;
  // In the straddling case, 10 points lie on the first screen and 30 on the scaled one. The scaled
  // one wins: x (1910−1920)·2+1920 = 1900, and the size doubles to 80x20.
  for (const auto& c : cases) EXPECT_EQ(request_to_pixels(c.map ? *c.map : none, c.points), c.want) << c.what;
}

// The top-left picks the screen, even when the window reaches into another. Off every screen, the
// screen it overlaps most is used, and failing that the first. For {3000,−50}, x gives
// (3000−1920)/2+1920 = 2460 and y gives −50/2 = −25.
TEST(ScreenMap, WindowPixelsBecomePointsThroughTheScreenOfTheirTopLeft) {
  struct Case {
    const char* what;
    const ScreenMap* map;
    PixelRect pixels;
    Rect want;
  } cases[] = {
      {"on the scaled screen", &kScaledRight, {2020, 50, 400, 300}, {1970, 25, 200, 150}},
      {"top-left on the first screen, reaching into the scaled one", &kScaledRight, {1900, 0, 100, 100},
       {1900, 0, 100, 100}},
      {"top-left on the shared edge belongs to the right screen", &kScaledRight, {1920, 0, 100, 100},
       {1920, 0, 50, 50}},
      {"top-left off every screen: the screen it overlaps most", &kScaledRight, {3000, -50, 100, 100},
       {2460, -25, 50, 50}},
      {"nowhere at all: the first screen", &kScaledRight, {10000, 10000, 10, 10}, {10000, 10000, 10, 10}},
      {"screen on the left", &kScreenOnTheLeft, {100, 20, 300, 200}, {-1180, 20, 300, 200}},
      {"first screen moved in root", &kScreenOnTheLeft, {1380, 20, 300, 200}, {100, 20, 300, 200}},
      {"no map", nullptr, {-5, 7, 30, 40}, {-5, 7, 30, 40}},
  };
  const ScreenMap none;
  for (const auto& c : cases) EXPECT_EQ(window_pixels_to_points(c.map ? *c.map : none, c.pixels), c.want) << c.what;
}

// Mapping a window's pixels to points and back must give the same pixels, here 2000,100 → 1960,50
// → 2000,100.
TEST(ScreenMap, WindowBoundsOnAScaledScreenCaptureTheSamePixels) {
  const PixelRect window{2000, 100, 640, 480};
  EXPECT_EQ(request_to_pixels(kScaledRight, window_pixels_to_points(kScaledRight, window)), window);
}

// The pixel rectangle of each entry comes from the monitor with the same name. The point rectangle
// and the scale come from the toolkit screen.
TEST(ScreenMap, BuiltFromTheToolkitScreensAndTheMonitors) {
  const std::vector<X11Monitor> monitors{{"LEFT", {0, 0, 1920, 1080}, true}, {"RIGHT", {1920, 0, 1920, 1080}, false}};
  // Per-screen scale on the right screen: Qt keeps its native top-left.
  EXPECT_EQ(build_screen_map({{"LEFT", {0, 0, 1920, 1080}, 1}, {"RIGHT", {1920, 0, 960, 540}, 2}}, monitors),
            kScaledRight);
  // A global scale moves the screens too: only the monitors know their
  // pixels.
  EXPECT_EQ(build_screen_map({{"LEFT", {0, 0, 960, 540}, 2}, {"RIGHT", {960, 0, 960, 540}, 2}}, monitors),
            (ScreenMap{{{0, 0, 960, 540}, {0, 0, 1920, 1080}, 2}, {{960, 0, 960, 540}, {1920, 0, 1920, 1080}, 2}}));
  // Unknown names keep their top-left; the first screen holds the origin.
  EXPECT_EQ(build_screen_map({{"B", {1280, 0, 1920, 1080}, 1}, {"A", {0, 0, 1280, 1024}, 1}}, {}), kScreenOnTheLeft);
  // With no toolkit screens the map is empty, even when monitors are known.
  EXPECT_TRUE(build_screen_map({}, monitors).empty());
}

}  // namespace
}  // namespace kv
