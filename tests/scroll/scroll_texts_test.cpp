// The status label's texts and where the finished capture's pin goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

  // A panel that holds the top of the area says so first, and until rows
  // are added; too fast and the limit say what they say.
  EXPECT_EQ(scroll_start_text(0), kScrollStartText);
  EXPECT_EQ(scroll_start_text(112), "Top 112 px hold the panel");
  EXPECT_EQ(scroll_status_text(O::FirstFrame, 1688, 112, false), "Top 112 px hold the panel");
  EXPECT_EQ(scroll_status_text(O::NothingNew, 1688, 1234, false), "Top 1,234 px hold the panel");
  EXPECT_EQ(scroll_status_text(O::Appended, 1718, 112, true), "1,718 px captured");
  EXPECT_EQ(scroll_status_text(O::TooFast, 1688, 112, false), "Too fast. Scroll back up a bit");
}

TEST(ScrollStatusText, TheWidestTextsCoverEveryTextTheLabelShows) {
  // The label is sized to these: none of the texts above may be wider (by
  // characters, which the widest texts' counts bound).
  const std::vector<std::string> widest = widest_scroll_status_texts(112);
  auto longest = [&] {
    size_t n = 0;
    for (const auto& t : widest) n = std::max(n, t.size());
    return n;
  }();
  for (uint64_t rows : {uint64_t{0}, uint64_t{999}, uint64_t{12345}, kMaxStitchRows})
    EXPECT_LE(scroll_status_text(ScrollFrameOutcome::Appended, rows).size(), longest) << rows;
  EXPECT_NE(std::find(widest.begin(), widest.end(), scroll_start_text(112)), widest.end());
  EXPECT_NE(std::find(widest.begin(), widest.end(), kScrollStartText), widest.end());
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
