// What the user is told after text recognition, and what is copied.
#include <gtest/gtest.h>

#include <algorithm>

#include "ocr/recognize_text.h"
#include "ocr/text_image.h"
#include "support/text_reader_for_tests.h"
#include "ocr/text_report.h"
#include "output/image_codec.h"
#include "support/fake_platform.h"
#include "ui/toast.h"

namespace kv {
namespace {

using namespace kv::testing;

class TextReport : public ::testing::Test {
 protected:
  void TearDown() override { p.timers.advance(10); }  // no toast left behind
  std::string toast() {
    const std::string* t = current_toast_message();
    return t ? *t : "(none)";
  }
  FakePlatform p;
};

TEST_F(TextReport, ToastsCountLinesAndTheTextIsCopiedAsRecognised) {
  struct Case {
    std::optional<std::string> result;
    std::string toast;
    bool copied;
  } cases[] = {
      {std::nullopt, "No text found", false},
      {"", "No text found", false},
      {" \t\n\r\xc2\xa0\xe3\x80\x80 ", "No text found", false},  // spaces, tab, newlines, no-break, ideographic
      {"one", "Copied 1 line of text", true},
      {"one\ntwo", "Copied 2 lines of text", true},
      {"one\n", "Copied 1 line of text", true},
      {"one\n\ntwo", "Copied 3 lines of text", true},
      {"  padded line  ", "Copied 1 line of text", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast + " for " + c.result.value_or("(none)"));
    p.pasteboard.texts.clear();
    p.timers.advance(10);
    report_recognized_text(c.result);
    EXPECT_EQ(toast(), c.toast);
    EXPECT_EQ(p.pasteboard.texts, c.copied ? std::vector<std::string>{*c.result} : std::vector<std::string>{});
  }
}

TEST_F(TextReport, NothingIsClaimedWhenTheClipboardRefusesTheText) {
  p.pasteboard.refuse = true;
  report_recognized_text("two\nlines");
  EXPECT_EQ(toast(), "(none)");
}

TEST_F(TextReport, BackgroundRecognitionReportsOnTheMainQueue) {
  // A blank picture: recognition runs on the background queue, the report
  // waits for the main queue.
  use_built_text_reader();
  recognize_text_in_background(make_image(300, 80, [](uint32_t, uint32_t) { return 0xffffffffu; }), 1);
  EXPECT_EQ(toast(), "(none)");
  EXPECT_EQ(p.dispatch.drain_main(), 0u);
  EXPECT_EQ(p.dispatch.drain_background(), 1u);
  EXPECT_EQ(toast(), "(none)");
  EXPECT_EQ(p.dispatch.drain_main(), 1u);
  EXPECT_EQ(toast(), "No text found");
  EXPECT_TRUE(p.pasteboard.texts.empty());
}

TEST(TextLines, CountsNewlinesAndALastLineWithoutOne) {
  EXPECT_EQ(count_text_lines(""), 1u);
  EXPECT_EQ(count_text_lines("a\nb\n"), 2u);
  EXPECT_EQ(count_text_lines("a\nb"), 2u);
}

TEST(TextImage, DarkPanelsTurnLight) {
  // Left half a dark panel with one light pixel (its letter), right half
  // white with one dark pixel.
  const ImageRef image = make_image(200, 60, [](uint32_t x, uint32_t y) {
    if (x < 100) return x == 50 && y == 30 ? 0xffe0e0e0u : 0xff202020u;
    return x == 150 && y == 30 ? 0xff101010u : 0xffffffffu;
  });
  const auto g = text_image(image, 1);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->width, 200u);
  ASSERT_EQ(g->height, 60u);
  auto at = [&](uint32_t x, uint32_t y) { return g->pixels[y * g->width + x]; };
  EXPECT_EQ(at(10, 10), 255 - 0x20);  // the dark panel is light now
  EXPECT_EQ(at(50, 30), 255 - 0xe0);  // and its letter dark
  EXPECT_EQ(at(190, 10), 255);        // the white area stays
  EXPECT_EQ(at(150, 30), 0x10);
  // Where the surroundings (15 points each way) hold as much of the panel
  // as of the white, the mean is just above mid-grey: the panel's edge
  // column stays dark, one more column into the panel too.
  EXPECT_EQ(at(99, 5), 0x20);
  EXPECT_EQ(at(84, 5), 255 - 0x20);
}

TEST(TextImage, InvertsExactlyThePixelsWhoseSurroundingsAreDark) {
  // Patches of dark and light of many sizes, against the mean of each
  // pixel's square worked out pixel by pixel; at scale 2 the square is
  // wider than the image.
  auto level = [](uint32_t x, uint32_t y) -> uint8_t {
    const uint32_t h = (x / 7 * 31 + y / 5 * 17 + x * y % 13) % 5;
    return h == 0 ? 250 : h == 1 ? 10 : h == 2 ? 140 : h == 3 ? 100 : 200;
  };
  const uint32_t w = 83, h = 47;
  const ImageRef image = make_image(w, h, [&](uint32_t x, uint32_t y) {
    const uint32_t v = level(x, y);
    return 0xff000000u | v << 16 | v << 8 | v;
  });
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const int64_t r = scale == 1 ? 15 : 30;
    const auto g = text_image(image, scale);
    ASSERT_TRUE(g);
    int wrong = 0;
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        uint64_t sum = 0, n = 0;
        for (int64_t yy = std::max<int64_t>(0, y - r); yy <= std::min<int64_t>(h - 1, y + r); ++yy)
          for (int64_t xx = std::max<int64_t>(0, x - r); xx <= std::min<int64_t>(w - 1, x + r); ++xx, ++n)
            sum += level(static_cast<uint32_t>(xx), static_cast<uint32_t>(yy));
        const uint8_t v = level(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        wrong += g->pixels[static_cast<size_t>(y * w + x)] != (sum < 128 * n ? 255 - v : v);
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kv
