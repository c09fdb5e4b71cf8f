// The folder chooser and the modal-dialog test over real Qt widgets
// (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_modal_windows.h"
#include "support/when_modal_up.h"

namespace kv {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "qt_dialogs_test";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

// Runs `fn` on the dialog of type D once it is up, from inside its modal
// loop.
template <typename D>
void when_up(std::function<void(D*)> fn) {
  testing::when_modal_up<D>(app(), std::move(fn));
}

class QtDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    std::string templ = (std::filesystem::temp_directory_path() / "kv-chooser-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    folder = templ;
    std::filesystem::create_directories(folder + "/Shots");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

TEST_F(QtDialogs, TheChooserStartsAtTheFolderPicksFoldersOnlyAndIsModal) {
  QtFolderChooser chooser;
  QtModalWindows modal;
  EXPECT_FALSE(modal.modal_window_open());

  bool modal_while_up = false;
  when_up<QFileDialog>([&](QFileDialog* d) {
    modal_while_up = modal.modal_window_open();
    EXPECT_EQ(QDir(d->directory()).absolutePath().toStdString(), folder + "/Shots");
    EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_FALSE(d->testOption(QFileDialog::ReadOnly));  // new folders allowed
    d->selectFile(QString::fromStdString(folder + "/Shots"));
    QMetaObject::invokeMethod(d, "accept");
  });
  EXPECT_EQ(chooser.choose_folder(folder + "/Shots"), std::optional<std::string>(folder + "/Shots"));
  EXPECT_TRUE(modal_while_up);
  EXPECT_FALSE(modal.modal_window_open());

  when_up<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(chooser.choose_folder(folder), std::nullopt);
}

TEST_F(QtDialogs, AnAlertCountsAsModalTheAboutPanelDoesNot) {
  QtModalWindows modal;
  bool during_alert = false;
  when_up<QMessageBox>([&](QMessageBox* box) {
    during_alert = modal.modal_window_open();
    box->reject();
  });
  QMessageBox alert;
  alert.exec();
  EXPECT_TRUE(during_alert);
  EXPECT_FALSE(modal.modal_window_open());

  // The About panel is shown without a loop of its own and blocks nothing.
  QtApplication app;
  app.order_front_about_panel();
  QWidget* about = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "About Kestrovin") about = w;
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(modal.modal_window_open());
  EXPECT_EQ(about->windowModality(), Qt::NonModal);
  delete about;
}

}  // namespace
}  // namespace kv
