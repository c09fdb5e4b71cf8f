#include "platform/wayland/pin_surface_layout.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// The test session's layout: a scale-2 output at the origin (960 x 540
// points), a scale-1 output beside it (screen coordinates: y up from the
// first's bottom edge, so its top is at 540).
std::vector<WaylandOutput> layout() {
  return {{31, "A", {0, 0, 960, 540}, 1920, 1080}, {32, "B", {960, 0, 1920, 1080}, 1920, 1080}};
}

// A frame given from the first output's top-left corner, y down (as the
// compositor's layout has it), in screen coordinates.
Rect from_top(double x, double y, double w, double h) { return {x, 540 - y - h, w, h}; }

TEST(PinSurfaceLayout, ThePinLiesAtItsDevicePixelsInASurfaceOfWholePoints) {
  struct Case {
    const char* what;
    Rect frame;
    double margin;
    PinSurfaceLayout want;
  } cases[] = {
      {"scale 1, whole points", from_top(1060, 200, 160, 90), 16,
       {1, {84, 184, 192, 122}, 192, 122, {16, 16, 160, 90}, {16, 16, 160, 90}}},
      {"scale 2, whole points", from_top(100, 150, 160, 90), 16,
       {0, {84, 134, 192, 122}, 384, 244, {32, 32, 320, 180}, {16, 16, 160, 90}}},
      // Device pixel 301 across, 499 wide: the surface starts a point
      // further left and ends a half point beyond the shadow; clicks reach
      // every point the pin touches.
      {"scale 2, odd pixels", from_top(150.5, 100, 249.5, 130.5), 16,
       {0, {134, 84, 282, 163}, 564, 326, {33, 32, 499, 261}, {16, 16, 250, 131}}},
      {"no margin", from_top(150.5, 100.5, 10, 10), 0,
       {0, {150, 100, 11, 11}, 22, 22, {1, 1, 20, 20}, {0, 0, 11, 11}}},
      // The surface is cut to the output, the pin partly outside it.
      {"past the corner", from_top(-30, -5.5, 100, 50), 16,
       {0, {0, 0, 86, 61}, 172, 122, {-60, -11, 200, 100}, {0, 0, 70, 45}}},
      {"zoomed far larger than its output", from_top(-1000, -1000, 16000, 9000), 16,
       {1, {0, 0, 1920, 1080}, 1920, 1080, {-1960, -1000, 16000, 9000}, {0, 0, 1920, 1080}}},
      {"past the second output's right edge", from_top(2800, 1000, 100, 50), 16,
       {1, {1824, 984, 96, 82}, 96, 82, {16, 16, 100, 50}, {16, 16, 80, 50}}},
      // Less than a device pixel still shows one.
      {"a sliver", from_top(1000, 10, 0.2, 3), 0, {1, {40, 10, 1, 3}, 1, 3, {0, 0, 1, 3}, {0, 0, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PinSurfaceLayout got = pin_surface_layout(layout(), c.frame, c.margin);
    EXPECT_EQ(got.output, c.want.output);
    EXPECT_EQ(got.surface, c.want.surface);
    EXPECT_EQ(got.buffer_width, c.want.buffer_width);
    EXPECT_EQ(got.buffer_height, c.want.buffer_height);
    EXPECT_EQ(got.pin, c.want.pin);
    EXPECT_EQ(got.input, c.want.input);
  }
}

// Moving a pin by whole device pixels moves its pixels by exactly as much:
// at scale 2 a half point is one pixel, whichever way the surface's whole
// points fall.
TEST(PinSurfaceLayout, AMoveByDevicePixelsMovesThePinByThem) {
  const Rect start = from_top(100.5, 60, 121, 80.5);
  const PinSurfaceLayout a = pin_surface_layout(layout(), start, 16);
  for (double dx : {-1.5, -0.5, 0.5, 1.0, 7.5})
    for (double dy : {-0.5, 0.5, 2.0}) {
      SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
      const PinSurfaceLayout b =
          pin_surface_layout(layout(), {start.x + dx, start.y - dy, start.width, start.height}, 16);
      EXPECT_EQ(b.surface.x * 2 + b.pin.x, a.surface.x * 2 + a.pin.x + int64_t(dx * 2));
      EXPECT_EQ(b.surface.y * 2 + b.pin.y, a.surface.y * 2 + a.pin.y + int64_t(dy * 2));
      EXPECT_EQ(b.pin.width, a.pin.width);
      EXPECT_EQ(b.pin.height, a.pin.height);
      // The pin and its shadow's margin fit the surface.
      EXPECT_GE(b.pin.x, 32);
      EXPECT_GE(b.buffer_width - b.pin.x - b.pin.width, 32);
    }
}

// The surface after a move also covers where the pin was shown, the pin
// at the same device pixels as on its own surface.
TEST(PinSurfaceLayout, AWidenedSurfaceCoversTheOldPlaceWithThePinWhereItWas) {
  struct Case {
    const char* what;
    Rect to;
    WholeRect shown;
  } cases[] = {
      {"moved right and down at scale 2, odd pixels", from_top(150.5, 100, 249.5, 130.5), {120, 70, 282, 163}},
      {"moved left and up", from_top(100, 50, 100, 50), {200, 90, 132, 82}},
      {"shrunk inside the old place", from_top(150, 100, 50, 20), {100, 50, 200, 200}},
      {"nothing shown yet", from_top(150, 100, 50, 20), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PinSurfaceLayout tight = pin_surface_layout(layout(), c.to, 16);
    const PinSurfaceLayout wide = widened_layout(tight, c.shown, 2);
    const WholeRect& w = wide.surface;
    for (const WholeRect& r : {tight.surface, c.shown})
      if (r.width > 0) {
        EXPECT_LE(w.x, r.x);
        EXPECT_LE(w.y, r.y);
        EXPECT_GE(w.x + w.width, r.x + r.width);
        EXPECT_GE(w.y + w.height, r.y + r.height);
      }
    EXPECT_EQ(wide.buffer_width, w.width * 2);
    EXPECT_EQ(wide.buffer_height, w.height * 2);
    // The same device pixels of the output, and the same points take clicks.
    EXPECT_EQ(w.x * 2 + wide.pin.x, tight.surface.x * 2 + tight.pin.x);
    EXPECT_EQ(w.y * 2 + wide.pin.y, tight.surface.y * 2 + tight.pin.y);
    EXPECT_EQ(wide.pin.width, tight.pin.width);
    EXPECT_EQ(w.x + wide.input.x, tight.surface.x + tight.input.x);
    EXPECT_EQ(w.y + wide.input.y, tight.surface.y + tight.input.y);
    EXPECT_EQ(wide.input.width, tight.input.width);
  }
  // Widened by its own place, it is itself.
  const PinSurfaceLayout tight = pin_surface_layout(layout(), from_top(150.5, 100, 249.5, 130.5), 16);
  EXPECT_EQ(widened_layout(tight, tight.surface, 2), tight);
}

TEST(PinSurfaceLayout, APinBelongsOnTheOutputHoldingItsMiddle) {
  struct Case {
    const char* what;
    Rect frame;
    size_t output;
  } cases[] = {
      {"inside the first", from_top(10, 10, 100, 100), 0},
      {"inside the second", from_top(1500, 800, 100, 100), 1},
      {"across, its middle on the first", from_top(900, 10, 100, 100), 0},
      {"across, its middle on the second", from_top(930, 10, 100, 100), 1},
      // Below the first output, where no output is: the one it overlaps.
      {"mostly off every output", from_top(500, 500, 100, 100), 0},
      {"off every output", from_top(-5000, -5000, 10, 10), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(output_for_frame(layout(), c.frame), c.output) << c.what;
}

}  // namespace
}  // namespace kv
