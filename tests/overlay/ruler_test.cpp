#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "overlay/editor/ruler.h"
#include "overlay_fixture.h"

namespace kv {
namespace {

using testing::Canvas;

PixelBuffer pixels_of(const Canvas& c) {
  auto pb = pixel_buffer_from_image(c.image());
  if (!pb) ADD_FAILURE() << "no pixels";
  return *pb;
}

TEST(MeasureColorRun, BandsGradientsAndEdges) {
  // 100 x 40: dark grey, a white band 12 px high (rows 10..21) across the
  // whole width, and on it from x 60 a gradient that drifts one level per
  // pixel away from white.
  Canvas c(100, 40, {40, 40, 40});
  c.fill_rect(0, 10, 100, 12, {255, 255, 255});
  for (int x = 60; x < 100; ++x) c.fill_rect(x, 10, 1, 12, {uint8_t(255 - (x - 59)), 255, 255});
  const PixelBuffer pb = pixels_of(c);

  struct Case {
    const char* name;
    int64_t x, y;
    std::optional<ColorRun> want;
  };
  const Case cases[] = {
      // Left to the image edge (20); right through the gradient until red
      // drifts more than 10 from the start (x 60..69 match, 70 does not).
      {"inside the band", 20, 15, ColorRun{20, 49, 5, 6}},
      // Red 249 at x 65: matches back across the white (6 away) to the edge,
      // and forward to x 75 (239); a neighbour-to-neighbour test would run on.
      {"the gradient compares against the start, not the neighbour", 65, 12, ColorRun{65, 10, 2, 9}},
      {"rightmost column", 99, 30, ColorRun{99, 0, 8, 9}},
      {"top-left corner", 0, 0, ColorRun{0, 99, 0, 9}},
      {"outside", 100, 0, std::nullopt},
      {"negative", -1, 5, std::nullopt},
      {"far outside", std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(measure_color_run(pb, k.x, k.y), k.want);
  }
}

TEST(PixelUnderPoint, FloorsAndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    Point p;
    double scale;
    PixelPoint want;
  };
  const Case cases[] = {
      {{10.3, 10.75}, 2, {20, 21}},
      {{-0.1, 0}, 2, {-1, 0}},
      {{1e300, -1e300}, 2, {kMax, kMin}},
      {{INFINITY, -INFINITY}, 1, {kMax, kMin}},
      {{NAN, 5}, 1, {0, 5}},
      {{5, 5}, NAN, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel_under_point(c.p, c.scale), c.want);
}

}  // namespace
}  // namespace kv
