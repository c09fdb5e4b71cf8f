// The status label's texts and where the finished capture's pin goes.
#include <gtest/gtest.h>

#include <optional>

#include "scroll/scroll_pin_frame.h"
#include "scroll/scroll_status_text.h"

namespace kv {
namespace {

TEST(ScrollStatusText, EachOutcomeHasItsText) {
  using O = ScrollFrameOutcome;
  struct Row {
    O outcome;
    uint64_t rows;
    const char* text;
  } rows[] = {
      {O::FirstFrame, 600, "600 px captured"},
      {O::NothingNew, 999, "999 px captured"},
      {O::Appended, 1234, "1,234 px captured"},
      {O::Appended, 39999, "39,999 px captured"},
      {O::SizeChanged, 0, "0 px captured"},
      {O::TooFast, 1234, "Too fast. Scroll back up a bit"},
      {O::HeightLimit, 40000, "Max height reached. Click Done"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(scroll_status_text(r.outcome, r.rows), r.text) << static_cast<int>(r.outcome) << " " << r.rows;
}

TEST(ScrollPinFrame, ShrunkToFitNeverEnlargedCentredBelowTheTop) {
  const Rect vis{0, 0, 1440, 875};
  struct Row {
    const char* name;
    Size pixels;
    double scale;
    std::optional<Rect> visible;
    Rect frame;
  } rows[] = {
      {"tall, shrunk to the height", {800, 3000}, 2, vis, {620.8333333, 65.625, 198.3333333, 743.75}},
      {"small, not enlarged", {200, 100}, 2, vis, {670, 759.375, 100, 50}},
      {"wide, shrunk to the width", {2000, 1000}, 1, vis, {288, 377.375, 864, 432}},
      {"offset visible frame", {200, 100}, 1, Rect{1440, 100, 1920, 980}, {2300, 906.5, 200, 100}},
      {"no screen, wide", {2000, 1000}, 1, std::nullopt, {240, 380, 720, 360}},
      {"no screen, tall", {800, 3000}, 2, std::nullopt, {509.3333333, 60, 181.3333333, 680}},
  };
  for (const Row& r : rows) {
    const Rect f = scroll_pin_frame(r.pixels, r.scale, r.visible);
    EXPECT_NEAR(f.x, r.frame.x, 1e-6) << r.name;
    EXPECT_NEAR(f.y, r.frame.y, 1e-6) << r.name;
    EXPECT_NEAR(f.width, r.frame.width, 1e-6) << r.name;
    EXPECT_NEAR(f.height, r.frame.height, 1e-6) << r.name;
  }
}

}  // namespace
}  // namespace kv
