// What the user is told after text recognition, and what is copied.
#include <gtest/gtest.h>

#include "ocr/recognize_text.h"
#include "ocr/text_image.h"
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
  recognize_text_in_background(make_image(300, 80, [](uint32_t, uint32_t) { return 0xffffffffu; }), 1);
  EXPECT_EQ(toast(), "(none)");
  EXPECT_EQ(p.dispatch.drain_main(), 0u);
  EXPECT_EQ(p.dispatch.drain_background(), 1u);
  EXPECT_EQ(toast(), "(none)");
  EXPECT_EQ(p.dispatch.drain_main(), 1u);
  EXPECT_EQ(toast(), "No text found");
  EXPECT_TRUE(p.pasteboard.texts.empty());
}

TEST(TextLines, LineEndsAreDroppedAndBlankLinesSkipped) {
  EXPECT_EQ(recognized_text_lines({"Open File\n", "\n", "  \n", "Save As\n\n", "Quit"}),
            (std::vector<std::string>{"Open File", "Save As", "Quit"}));
  EXPECT_EQ(count_text_lines(""), 1u);
  EXPECT_EQ(count_text_lines("a\nb\n"), 2u);
}

TEST(TextImage, DarkPanelsTurnLightAndSmallCropsAreEnlarged) {
  // Left half a dark panel with one light pixel (its letter), right half
  // white with one dark pixel.
  const ImageRef image = make_image(200, 60, [](uint32_t x, uint32_t y) {
    if (x < 100) return x == 50 && y == 30 ? 0xffe0e0e0u : 0xff202020u;
    return x == 150 && y == 30 ? 0xff101010u : 0xffffffffu;
  });
  const auto g = text_image(image, 1, 1);
  ASSERT_TRUE(g);
  auto at = [&](uint32_t x, uint32_t y) { return g->pixels[y * g->width + x]; };
  EXPECT_EQ(at(10, 10), 255 - 0x20);  // the dark panel is light now
  EXPECT_EQ(at(50, 30), 255 - 0xe0);  // and its letter dark
  EXPECT_EQ(at(190, 10), 255);        // the white area stays
  EXPECT_EQ(at(150, 30), 0x10);

  EXPECT_EQ(text_enlargement(1), 2u);
  EXPECT_EQ(text_enlargement(2), 1u);
  const auto big = text_image(image, 1, 2);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width, 400u);
  EXPECT_EQ(big->height, 120u);
  EXPECT_EQ(big->pixels[20 * 400 + 20], 255 - 0x20);
  EXPECT_EQ(big->pixels[20 * 400 + 380], 255);
}

}  // namespace
}  // namespace kv
