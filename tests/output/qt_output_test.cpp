// The save dialog over real Qt widgets (offscreen), and the size of the
// PNG files of a screenshot-like picture next to a default-level PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <functional>

#include "image/png_encoder.h"
#include "platform/qt/qt_modal_windows.h"
#include "platform/qt/qt_save_panel.h"
#include "output/image_codec.h"
#include "support/screenshot_picture.h"
#include "support/when_modal_up.h"

namespace kv {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "qt_output_test", *argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

// Runs `fn` on the file dialog once it is up, from inside its modal loop.
void when_up(std::function<void(QFileDialog*)> fn) { testing::when_modal_up<QFileDialog>(app(), std::move(fn)); }

TEST(QtSavePanel, StartsInTheFolderWithTheProposedNameAndAnswersTheChosenPath) {
  app();
  std::string folder = (std::filesystem::temp_directory_path() / "kv-save-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  QtSavePanel panel;
  QtModalWindows modal;
  bool modal_while_up = false;
  when_up([&](QFileDialog* d) {
    modal_while_up = modal.modal_window_open();
    EXPECT_EQ(QDir(d->directory()).absolutePath().toStdString(), folder);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(d->testOption(QFileDialog::ReadOnly));  // new folders allowed
    ASSERT_EQ(d->selectedFiles().size(), 1);
    EXPECT_EQ(d->selectedFiles().front().toStdString(), folder + "/Screenshot 1.png");
    d->selectFile(QString::fromStdString(folder + "/mine.jpg"));  // the user types another name
    QMetaObject::invokeMethod(d, "accept");
  });
  EXPECT_EQ(panel.choose_save_path(folder, "Screenshot 1.png"), folder + "/mine.jpg");
  EXPECT_TRUE(modal_while_up);

  when_up([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(panel.choose_save_path(folder, "Screenshot 2.png"), std::nullopt);
  std::filesystem::remove_all(folder);
}

TEST(PngSize, AtMostHalfAsLargeAgainAsTheDefaultLevel) {
  app();
  const QImage picture = testing::screenshot_picture(1920, 1080);
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  const size_t reference =
      testing::encode_png_with_libpng_defaults(rgb.constBits(), 1920, 1080, static_cast<size_t>(rgb.bytesPerLine()))
          .size();
  const BgraPixels px{picture.constBits(), 1920, 1080, static_cast<size_t>(picture.bytesPerLine())};
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const auto png = encode_png(px, {threads});
    ASSERT_TRUE(png);
    EXPECT_LE(png->size(), reference * 3 / 2) << "default level: " << reference;
  }
}

}  // namespace
}  // namespace kv
