#include "platform/wayland/portal_composite.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// Two outputs side by side as a desktop lays them out: a scale-2 one of
// 4x2 points and a scale-1 one of 4x2 points to its right, one point lower.
std::vector<WaylandOutput> two_outputs() {
  WaylandOutput a, b;
  a.logical = {0, 0, 4, 2};
  a.pixel_width = 8, a.pixel_height = 4;
  b.logical = {4, 1, 4, 2};
  b.pixel_width = 4, b.pixel_height = 2;
  return {a, b};
}

// A composite of width × height B,G,R,A pixels whose blue is its column and
// green its row, alpha 0 (a picture that has none).
std::vector<uint8_t> numbered(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &out[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x * 10), p[1] = uint8_t(y * 10), p[2] = 7, p[3] = 0;
    }
  return out;
}

TEST(PortalComposite, TheScaleIsThatOfTheWholeLayout) {
  const auto outputs = two_outputs();  // 8x3 points around them
  EXPECT_EQ(composite_scale(outputs, 16, 6), 2.0);
  EXPECT_EQ(composite_scale(outputs, 8, 3), 1.0);
  EXPECT_EQ(composite_scale(outputs, 16, 7), 2.0);  // within a pixel
  EXPECT_EQ(composite_scale(outputs, 16, 9), std::nullopt);
  EXPECT_EQ(composite_scale(outputs, 0, 0), std::nullopt);
  EXPECT_EQ(composite_scale({}, 16, 6), std::nullopt);
}

TEST(PortalComposite, AnOutputAtTheCompositesScaleGetsItsPixelsAsTheyAre) {
  const auto outputs = two_outputs();
  const std::vector<uint8_t> composite = numbered(16, 6);
  OutputCopy copy;
  copy.output = 0;
  const PixelSize size = copy_pixel_size(outputs, copy);
  ASSERT_EQ(size.width, 8u);
  ASSERT_EQ(size.height, 4u);
  std::vector<uint8_t> out(size.width * size.height * 4);
  cut_from_composite(composite.data(), 16 * 4, 16, 6, 2, outputs, copy, out.data(), size.width * 4);
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x) {
      const uint8_t* p = &out[(y * size.width + x) * 4];
      EXPECT_EQ(p[0], x * 10) << x << "," << y;
      EXPECT_EQ(p[1], y * 10) << x << "," << y;
      EXPECT_EQ(p[2], 7);
      EXPECT_EQ(p[3], 0xff) << "captured pixels are opaque";
    }
}

TEST(PortalComposite, AnOutputOfASmallerScaleGetsTheMeanOfThePixelsItCovers) {
  const auto outputs = two_outputs();
  const std::vector<uint8_t> composite = numbered(16, 6);
  const struct {
    std::optional<Rect> region;
    uint32_t width, height;
    double first_column, first_row;  // of the composite, for pixel 0,0
  } cases[] = {
      {std::nullopt, 4, 2, 8, 2},     // the whole output: from point 4,1
      {Rect{1, 1, 2, 1}, 2, 1, 10, 4},  // a region of it
  };
  for (const auto& c : cases) {
    OutputCopy copy;
    copy.output = 1;
    copy.region = c.region;
    const PixelSize size = copy_pixel_size(outputs, copy);
    ASSERT_EQ(size.width, c.width);
    ASSERT_EQ(size.height, c.height);
    std::vector<uint8_t> out(size.width * size.height * 4);
    cut_from_composite(composite.data(), 16 * 4, 16, 6, 2, outputs, copy, out.data(), size.width * 4);
    for (uint32_t y = 0; y < size.height; ++y)
      for (uint32_t x = 0; x < size.width; ++x) {
        const uint8_t* p = &out[(y * size.width + x) * 4];
        // The mean of columns 2x, 2x+1 and rows 2y, 2y+1 from the start.
        EXPECT_EQ(p[0], uint8_t((c.first_column + 2 * x + 0.5) * 10)) << x << "," << y;
        EXPECT_EQ(p[1], uint8_t((c.first_row + 2 * y + 0.5) * 10)) << x << "," << y;
        EXPECT_EQ(p[2], 7);
        EXPECT_EQ(p[3], 0xff);
      }
  }
}

}  // namespace
}  // namespace kv
