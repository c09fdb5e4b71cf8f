// The page logic of text recognition, without the recognizer: where a
// tall page is cut into bands, the reading order across the cuts, the
// line images, and which recognized lines are kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "ocr/page/block_order.h"
#include "ocr/page/line_image.h"
#include "ocr/page/page_bands.h"
#include "ocr/text_lines.h"

namespace kv {
namespace {

// A light page with dark boxes on it.
GrayImage page_with(uint32_t w, uint32_t h, const std::vector<PixelBox>& dark, uint8_t level = 30) {
  GrayImage g;
  g.width = w;
  g.height = h;
  g.pixels.assign(size_t{w} * h, 240);
  for (const PixelBox& b : dark)
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) g.pixels[size_t(y) * w + size_t(x)] = level;
  return g;
}

// Lines of "letters" (3-pixel stems 4 pixels apart) `height` tall, from
// row `top` on, one every `pitch` rows, between columns x0 and x1.
std::vector<PixelBox> text_lines(int32_t top, int32_t count, int32_t height, int32_t pitch, int32_t x0, int32_t x1) {
  std::vector<PixelBox> stems;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t x = x0; x + 3 <= x1; x += 7) stems.push_back({x, top + i * pitch, x + 3, top + i * pitch + height});
  return stems;
}

bool crosses_a_line(uint32_t row, int32_t top, int32_t count, int32_t height, int32_t pitch) {
  for (int32_t i = 0; i < count; ++i)
    if (static_cast<int32_t>(row) >= top + i * pitch && static_cast<int32_t>(row) < top + i * pitch + height) return true;
  return false;
}

TEST(BandCuts, CutOnlyBetweenLinesNearEvenSplits) {
  struct Case {
    const char* what;
    std::vector<PixelBox> extra;  // besides 60 lines of 14 rows, 18 apart, from row 10
    uint32_t bands;
    size_t cuts;
  } cases[] = {
      {"plain text", {}, 4, 3},
      // Borders of panels run down the whole page: still cut between lines.
      {"text between vertical rules", {{101, 0, 102, 1090}, {605, 0, 607, 1090}}, 4, 3},
      // A picture where the first split would go: that cut is left out.
      {"a picture across the first split", {{0, 150, 800, 400}}, 4, 2},
      {"one band", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PixelBox> dark = text_lines(10, 60, 14, 18, 20, 780);
    dark.insert(dark.end(), c.extra.begin(), c.extra.end());
    // The picture is noise, not a flat box.
    GrayImage page = page_with(800, 1090, dark);
    for (const PixelBox& e : c.extra)
      if (e.width() > 100)
        for (int32_t y = e.top; y < e.bottom; ++y)
          for (int32_t x = e.left; x < e.right; ++x) page.pixels[size_t(y) * 800 + size_t(x)] = (x * 7 + y * 13) % 5 ? 30 : 220;
    const std::vector<uint32_t> cuts = band_cuts(page.view(), c.bands);
    ASSERT_EQ(cuts.size(), c.cuts);
    EXPECT_TRUE(std::is_sorted(cuts.begin(), cuts.end()));
    for (uint32_t cut : cuts) {
      EXPECT_FALSE(crosses_a_line(cut, 10, 60, 14, 18)) << "cut at row " << cut;
      for (const PixelBox& e : c.extra)
        if (e.width() > 100) EXPECT_FALSE(static_cast<int32_t>(cut) >= e.top && static_cast<int32_t>(cut) < e.bottom);
    }
  }
}

TEST(BandCuts, AParagraphsGapIsTakenBeforeALinesAndTallLettersAreNotCut) {
  // Lines 6 rows apart, but a 30-row gap between two paragraphs near the
  // split: the cut is its middle. Letters 80 rows tall (a huge heading's
  // stems) at the other split are not mistaken for rules.
  std::vector<PixelBox> dark = text_lines(10, 10, 14, 20, 20, 380);      // rows 10 to 204
  const std::vector<PixelBox> second = text_lines(234, 6, 14, 20, 20, 380);  // from 234: gap 204..234
  dark.insert(dark.end(), second.begin(), second.end());
  const std::vector<PixelBox> huge = text_lines(360, 1, 80, 0, 20, 380);
  dark.insert(dark.end(), huge.begin(), huge.end());
  const GrayImage page = page_with(400, 600, dark);
  const std::vector<uint32_t> cuts = band_cuts(page.view(), 2);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0], 219u);
  for (uint32_t cut : band_cuts(page.view(), 3)) EXPECT_FALSE(cut >= 360 && cut < 440) << cut;
}

TEST(BlockOrder, ABlocksTextHeightIsTheMiddleOfItsLinesHeights) {
  // Lines with and without descenders, one with a tall capital.
  TextBlock b{{0, 0, 100, 100}, {{0, 0, 90, 13}, {0, 20, 90, 29}, {0, 40, 90, 56}, {0, 60, 90, 73}, {0, 80, 90, 95}}};
  EXPECT_EQ(text_height(b), 13);
  EXPECT_EQ(text_height(TextBlock{}), 0);
  EXPECT_EQ(lines_in_reading_order({{b}}, {}).front(), (TextLine{{0, 0, 90, 13}, 13}));
}

TEST(BlockOrder, AColumnCutIntoBandsIsReadToItsEndBeforeTheNext) {
  auto line = [](int32_t left, int32_t top, int32_t right) { return PixelBox{left, top, right, top + 14}; };
  auto block = [&](int32_t left, int32_t right, std::vector<int32_t> tops) {
    TextBlock b;
    for (int32_t t : tops) b.lines.push_back(line(left, t, right));
    b.box = {left, tops.front(), right, tops.back() + 14};
    return b;
  };
  const TextBlock heading = block(20, 780, {10});
  const TextBlock left_a = block(20, 380, {60, 80}), right_a = block(420, 780, {60, 80});
  const TextBlock left_b = block(20, 380, {110, 130}), right_b = block(420, 780, {110, 130});
  const TextBlock left_c = block(20, 380, {160}), right_c = block(420, 780, {160});
  const TextBlock narrow_b = block(20, 100, {110});  // under a wide block, sharing too little
  const TextBlock far_a = block(20, 380, {30});      // ends long before the cut
  auto lines = [](std::vector<TextBlock> blocks) {
    std::vector<TextLine> out;
    for (const TextBlock& b : blocks)
      for (const PixelBox& l : b.lines) out.push_back({l, 14});
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<TextBlock>> bands;
    std::vector<uint32_t> cuts;
    std::vector<TextBlock> order;
  } cases[] = {
      {"one band as the layout read it", {{left_a, right_a}}, {}, {left_a, right_a}},
      {"two columns over two cuts under a heading",
       {{heading, left_a, right_a}, {left_b, right_b}, {left_c, right_c}},
       {100, 150},
       {heading, left_a, left_b, left_c, right_a, right_b, right_c}},
      {"a block under a wider one it barely shares", {{heading, right_a}, {narrow_b}}, {100}, {heading, right_a, narrow_b}},
      {"a block that ends well above the cut", {{far_a, right_a}, {left_b, right_b}}, {100},
       {far_a, right_a, right_b, left_b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines_in_reading_order(c.bands, c.cuts), lines(c.order));
  }
}

TEST(LineImage, TheLineAloneInAMarginOfBackgroundSmallTextEnlarged) {
  // A line of "letters" on grey 200, with a descender of the line above
  // reaching down to two rows above its box.
  GrayImage page = page_with(300, 100, text_lines(40, 1, 12, 0, 50, 150));
  for (uint8_t& p : page.pixels)
    if (p == 240) p = 200;
  for (int32_t y = 30; y < 38; ++y) page.pixels[size_t(y) * 300 + 60] = 30;
  const LineImage li = line_image(page.view(), {{50, 40, 148, 52}, 12});
  ASSERT_EQ(li.factor, 2u);  // small text
  // One row above and below, half the height (6) to the sides, then a
  // margin of 6 (half of 12, at least 6).
  EXPECT_EQ(li.left, 50 - 6 - 6);
  EXPECT_EQ(li.top, 40 - 1 - 6);
  EXPECT_EQ(li.image.width, 2u * (98 + 12 + 12));
  EXPECT_EQ(li.image.height, 2u * (12 + 2 + 12));
  auto at = [&](int32_t page_x, int32_t page_y) {
    return li.image.pixels[size_t(2 * (page_y - li.top)) * li.image.width + size_t(2 * (page_x - li.left))];
  };
  EXPECT_LT(at(51, 45), 60);   // a stem
  EXPECT_GT(at(54, 45), 170);  // between stems
  EXPECT_EQ(at(60, 37), 200);  // the line above's descender is not there: margin
  EXPECT_EQ(at(38, 45), 200);  // the margin is the background's grey
  // A word's box on the line image, back on the page.
  EXPECT_EQ(page_box(li, {24, 14, 225, 40}), (PixelBox{50, 40, 151, 53}));

  // Larger text is not enlarged, however short a line's letters; a line at
  // the page's corner stays within it.
  EXPECT_EQ(line_enlargement(22, 300 * 100), 1u);
  EXPECT_EQ(line_enlargement(21, 300 * 100), 2u);
  // Small text on a page larger than a full HD screen is read as it is.
  EXPECT_EQ(line_enlargement(21, 1920 * 1080), 2u);
  EXPECT_EQ(line_enlargement(21, 1920 * 1080 + 1), 1u);
  EXPECT_EQ(line_image(page.view(), {{50, 40, 148, 52}, 24}).factor, 1u);
  const LineImage corner = line_image(page.view(), {{0, 0, 40, 24}, 24});
  EXPECT_EQ(corner.factor, 1u);
  EXPECT_EQ(corner.left, -12);
  EXPECT_EQ(corner.top, -12);
  EXPECT_EQ(page_box(corner, {12, 12, 52, 36}), (PixelBox{0, 0, 40, 24}));
}

TEST(LineImage, EnlargingKeepsFlatAreasAndEdgesInPlace) {
  // Dark on the left three columns, light on the right three.
  const GrayImage g = page_with(6, 4, {{0, 0, 3, 4}}, 30);
  for (uint32_t k : {2u, 3u}) {
    SCOPED_TRACE(k);
    const GrayImage big = enlarged(g.view(), k);
    ASSERT_EQ(big.width, 6 * k);
    ASSERT_EQ(big.height, 4 * k);
    for (uint32_t y = 0; y < big.height; ++y) {
      const uint8_t* r = big.pixels.data() + size_t{y} * big.width;
      EXPECT_EQ(r[0], 30);
      EXPECT_EQ(r[big.width - 1], 240);
      // The edge stays between the same two pixels, the same either side.
      EXPECT_NEAR(r[3 * k - 1] + r[3 * k], 30 + 240, 2);
      EXPECT_LT(r[3 * k - 1], 135);
      EXPECT_GT(r[3 * k], 135);
    }
  }
}

TEST(TextLines, LinesAndWordsCutByTheEdgesAreLeftOutUnlessSure) {
  // A page 400 x 100 pixels.
  auto word = [](std::string text, int32_t left, int32_t right, int32_t top = 40, int32_t bottom = 54) {
    return RecognizedWord{std::move(text), {left, top, right, bottom}};
  };
  struct Case {
    const char* what;
    RecognizedLine line;
    std::vector<std::string> kept;
  } cases[] = {
      {"a sure line", {{word("Open", 10, 50), word("File", 60, 90)}, 96}, {"Open File"}},
      {"a whole line the recognizer is unsure of", {{word("/home/user/Pictures", 10, 200)}, 64}, {"/home/user/Pictures"}},
      {"junk of a line cut by the top edge", {{word("Tow", 10, 50, 0, 8), word("wwepece", 60, 90, 0, 8)}, 51}, {}},
      {"a line cut by the bottom edge, read with errors", {{word("bv", 10, 30, 90, 100), word("displav", 40, 90, 88, 100)}, 87}, {}},
      {"a line cut by the bottom edge, read surely", {{word("Save", 10, 50, 88, 100)}, kMinCutLineConfidence}, {"Save"}},
      {"a word cut at the left edge", {{word("neck", 0, 30), word("panel", 40, 90)}, 90}, {"panel"}},
      {"a word cut at the right edge", {{word("menu", 10, 50), word("Sci", 380, 400)}, 90}, {"menu"}},
      {"only a cut word", {{word("imi", 0, 20)}, 96}, {}},
      {"words near but not at the edges", {{word("near", 1, 30, 1, 14), word("edge", 370, 399, 86, 99)}, 50}, {"near edge"}},
      {"blank words", {{word(" ", 10, 20), word("Quit", 30, 60), word("", 70, 80)}, 90}, {"Quit"}},
      {"no words", {{}, 96}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reliable_text_lines({c.line}, 400, 100), c.kept);
  }
  // Several lines keep their order.
  EXPECT_EQ(reliable_text_lines({cases[0].line, cases[2].line, cases[6].line}, 400, 100),
            (std::vector<std::string>{"Open File", "menu"}));
}

}  // namespace
}  // namespace kv
