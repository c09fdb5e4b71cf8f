// Reading rendered interface text back with the real recognizer.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include "image/bitmap_painter.h"
#include "ocr/recognize_text.h"
#include "ocr/text_report.h"
#include "support/fake_platform.h"
#include "support/text_reader_for_tests.h"
#include "ui/toast.h"

namespace kv {
namespace {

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

}  // namespace
}  // namespace kv
