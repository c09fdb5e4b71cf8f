// Reading rendered interface text back with the real recognizer.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include "base/text.h"
#include "image/bitmap_painter.h"
#include "ocr/recognize_text.h"
#include "ocr/text_report.h"
#include "support/fake_platform.h"
#include "support/shared_crop.h"
#include "support/text_reader_for_tests.h"
#include "support/word_lines.h"
#include "ui/toast.h"

namespace kv {
namespace {

using testing::shared_crop;
using testing::use_built_text_reader;

void app() {
  use_built_text_reader();
  static int argc = 1;
  static char name[] = "recognition_test", *argv[] = {name, nullptr};
  static QGuiApplication a(argc, argv);
}

const std::vector<std::string> kLines = {
    "Open Recent Files and Folders",
    "Save the capture as PNG (3840 x 2160)",
    "Preferences: Shortcut cmd_shift_2, Format jpg",
    "Copied 12 lines of text to the clipboard",
};

// The lines drawn in 13 pt Inter at `scale` device pixels per point, as a
// capture of a window at that scale would hold them.
ImageRef rendered_lines(double scale, bool dark) {
  app();
  auto bitmap = create_bitmap_context(static_cast<uint32_t>(420 * scale), static_cast<uint32_t>(110 * scale));
  QPainter& p = bitmap_painter(*bitmap);
  p.fillRect(QRectF(0, 0, bitmap->width(), bitmap->height()), dark ? QColor(36, 36, 40) : QColor(255, 255, 255));
  p.scale(scale, scale);
  QFont font("Inter");
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(dark ? QColor(235, 235, 235) : QColor(30, 30, 30));
  for (size_t i = 0; i < kLines.size(); ++i)
    p.drawText(QPointF(12, 26 + 22 * i), QString::fromStdString(kLines[i]));
  return bitmap->make_image();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

TEST(Recognition, ReadsInterfaceTextExactlyAtScaleOneAndTwo) {
  struct Case {
    double scale;
    bool dark;
  } cases[] = {{1, false}, {2, false}, {1, true}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << (c.dark ? " dark" : " light"));
    EXPECT_EQ(recognize_text(rendered_lines(c.scale, c.dark), c.scale), joined(kLines));
  }
}

TEST(Recognition, ReadsLightTextOnADarkPanelInsideALightPage) {
  // Like a code block in a document: the panel must not pass for a picture.
  app();
  auto bitmap = create_bitmap_context(700, 230);
  QPainter& p = bitmap_painter(*bitmap);
  p.fillRect(QRect(0, 0, 700, 230), Qt::white);
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(30, 30, 30));
  p.drawText(QPointF(12, 24), "The build reads its settings first:");
  p.fillRect(QRect(0, 40, 700, 150), QColor(40, 44, 52));
  p.setPen(QColor(152, 195, 121));
  p.drawText(QPointF(24, 70), "Open the settings file first");
  p.setPen(QColor(97, 175, 239));
  p.drawText(QPointF(24, 92), "Then start the capture again");
  p.drawText(QPointF(24, 114), "Save the image in the folder");
  const ImageRef image = bitmap->make_image();
  EXPECT_EQ(recognize_text(image, 1),
            "The build reads its settings first:\nOpen the settings file first\n"
            "Then start the capture again\nSave the image in the folder");
}

TEST(Recognition, ABlankCropHasNoText) {
  app();
  auto bitmap = create_bitmap_context(400, 120);
  bitmap_painter(*bitmap).fillRect(QRect(0, 0, 400, 120), Qt::white);
  const ImageRef blank = bitmap->make_image();
  EXPECT_EQ(recognize_text(blank, 1), "");
}

TEST(Recognition, TheTextIsCopiedWithItsLineCount) {
  testing::FakePlatform p;
  recognize_text_in_background(rendered_lines(2, false), 2);
  p.dispatch.drain_background();
  p.dispatch.drain_main();
  ASSERT_NE(current_toast_message(), nullptr);
  EXPECT_EQ(*current_toast_message(), "Copied 4 lines of text");
  EXPECT_EQ(p.pasteboard.texts, std::vector<std::string>{joined(kLines)});
  p.timers.advance(10);
}

// A page of text: columns of lines of dark 16 pt Inter on white, drawn at
// `scale` device pixels per point, and where each line lies (in pixels).
struct Page {
  ImageRef image;
  double scale = 1;
  struct Line {
    std::string text;
    double left, right, baseline;  // device pixels
  };
  std::vector<std::vector<Line>> columns;
  double x_height = 0;  // device pixels
  double ascent = 0;    // device pixels
};

// `columns` columns `column_width` points wide, 40 points apart, with
// `rows` lines each, 24 points apart, under an optional heading across the
// page; the lines as long as whole words make them within the column.
Page text_page(double scale, int columns, double column_width, int rows, const std::string& heading = {}) {
  app();
  const double margin = 20, gap = 40, pitch = 24, top = heading.empty() ? 0 : 40;
  const double width = 2 * margin + columns * column_width + (columns - 1) * gap;
  const double height = 2 * margin + top + rows * pitch;
  auto bitmap = create_bitmap_context(static_cast<uint32_t>(width * scale), static_cast<uint32_t>(height * scale));
  QPainter& p = bitmap_painter(*bitmap);
  p.fillRect(QRectF(0, 0, bitmap->width(), bitmap->height()), Qt::white);
  p.scale(scale, scale);
  QFont font("Inter");
  font.setPixelSize(16);
  font.setHintingPreference(QFont::PreferNoHinting);
  p.setFont(font);
  p.setPen(QColor(25, 25, 28));
  const QFontMetricsF m(font);
  Page page;
  page.scale = scale;
  page.x_height = m.xHeight() * scale;
  page.ascent = m.ascent() * scale;
  if (!heading.empty()) p.drawText(QPointF(margin, margin + 24), QString::fromStdString(heading));
  uint32_t word = 7;
  for (int c = 0; c < columns; ++c) {
    page.columns.emplace_back();
    const double x = margin + c * (column_width + gap);
    for (int r = 0; r < rows; ++r) {
      const std::string line = testing::next_word_line(word, m, column_width);
      const double baseline = margin + top + 18 + r * pitch;
      p.drawText(QPointF(x, baseline), QString::fromStdString(line));
      page.columns.back().push_back(
          {line, x * scale, (x + m.horizontalAdvance(QString::fromStdString(line))) * scale, baseline * scale});
    }
  }
  page.image = bitmap->make_image();
  return page;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Whether `part` is whole words of `line`, in a row, letter case aside (a
// few short words alone have no taller letter to tell their case by).
bool words_of(const std::string& part, const std::string& line) {
  return !part.empty() &&
         (" " + ascii_lowercase(line) + " ").find(" " + ascii_lowercase(part) + " ") != std::string::npos;
}

TEST(Recognition, LinesCutByTheSelectionsEdgesAreLeftOutAndWholeLinesKept) {
  // A selection whose edge cuts a line of text through its letters, at
  // each edge: that line is left out, every whole line is read exactly and
  // in order. Beside a column, what is left of the next column's words
  // may come too, but only words read right.
  for (double scale : {1.0, 2.0}) {
    const Page page = text_page(scale, 2, 420, 10);
    const auto& left = page.columns[0];
    const auto& right = page.columns[1];
    const double line_top = page.ascent;  // above the baseline
    const double gap_middle = (left[0].left + 420 * scale + right[0].left) / 2;
    double shortest = 1e9;
    for (const auto& l : left) shortest = std::min(shortest, l.right);
    struct Case {
      const char* what;
      double x0, y0, x1, y1;
      std::vector<std::string> whole;  // the lines expected, in order
      std::vector<std::string> cut;    // lines whose words may come too
    } cases[] = {
        {"top edge through line 3", 0, left[2].baseline - page.x_height / 2, gap_middle, left[8].baseline + 8 * scale,
         {}, {}},
        {"bottom edge through line 9", 0, left[1].baseline - line_top - 4 * scale, gap_middle,
         left[8].baseline - page.x_height / 2, {}, {}},
        {"bottom edge through line 9's descenders", 0, left[1].baseline - line_top - 4 * scale, gap_middle,
         left[8].baseline + 2 * scale, {}, {}},
        {"left edge through the first column's last letters", shortest - 5 * scale, left[1].baseline - line_top - 4 * scale,
         static_cast<double>(page.image->width()), left[7].baseline + 8 * scale, {}, {}},
        {"right edge through the second column's first letters", 0, left[1].baseline - line_top - 4 * scale,
         right[0].left + 5 * scale, left[7].baseline + 8 * scale, {}, {}},
    };
    for (int i = 3; i <= 8; ++i) cases[0].whole.push_back(left[i].text);
    for (int i = 1; i <= 7; ++i) cases[1].whole.push_back(left[i].text);
    cases[2].whole = cases[1].whole;
    // A line that lost only the ends of its descenders may read right.
    cases[2].cut.push_back(left[8].text);
    for (int i = 1; i <= 7; ++i) cases[3].whole.push_back(right[i].text);
    for (int i = 1; i <= 7; ++i) cases[3].cut.push_back(left[i].text);
    for (int i = 1; i <= 7; ++i) cases[4].whole.push_back(left[i].text);
    for (int i = 1; i <= 7; ++i) cases[4].cut.push_back(right[i].text);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " at scale " << scale);
      const auto x = static_cast<uint32_t>(c.x0), y = static_cast<uint32_t>(c.y0);
      const ImageRef crop = shared_crop(page.image, x, y, static_cast<uint32_t>(c.x1) - x, static_cast<uint32_t>(c.y1) - y);
      const std::optional<std::string> text = recognize_text(crop, scale);
      ASSERT_TRUE(text);
      std::vector<std::string> whole;
      for (const std::string& line : split_lines(*text)) {
        if (std::find(c.whole.begin(), c.whole.end(), line) != c.whole.end()) {
          whole.push_back(line);
          continue;
        }
        bool part = false;
        for (const std::string& l : c.cut) part = part || words_of(line, l);
        EXPECT_TRUE(part) << "junk: " << line;
      }
      EXPECT_EQ(whole, c.whole) << *text;
    }
  }
}

TEST(Recognition, ATallPageIsReadEveryLineInReadingOrder) {
  // A heading across two columns of 80 lines: read on several cores in
  // bands, the columns still come one after the other, every line exact.
  const Page page = text_page(2, 2, 600, 80, "Quarterly review of the capture project");
  std::string want = "Quarterly review of the capture project";
  for (const auto& column : page.columns)
    for (const auto& line : column) want += "\n" + line.text;
  EXPECT_EQ(recognize_text(page.image, 2), want);
}

}  // namespace
}  // namespace kv
