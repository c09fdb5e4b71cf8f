// The folder chooser, the save dialog and the modal-dialog test over real
// Qt widgets (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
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
#include "platform/qt/qt_save_panel.h"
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

// The save dialog's file types are PNG and JPEG, the proposed name's chosen
// at first; choosing the other changes the name's extension, and a name
// typed without one gets the chosen type's.
TEST_F(QtDialogs, TheSaveDialogOffersPngAndJpegAndTheNameFollowsTheChosenType) {
  QtSavePanel panel;
  // The file type chosen as a user does, in the dialog's list.
  auto choose_type = [](QFileDialog* d, int index) {
    QComboBox* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    types->setCurrentIndex(index);
    emit types->activated(index);
    emit types->textActivated(types->itemText(index));
  };
  auto name_field = [](QFileDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); };
  struct Case {
    const char* what;
    std::string proposed;
    int first_type;   // the type chosen at first: 0 PNG, 1 JPEG
    int chosen_type;  // the type the user chooses
    QString typed;    // the name the user types then, if any
    std::string saved;
  } cases[] = {
      {"PNG, then JPEG", "Shot 14.05.09.png", 0, 1, {}, "Shot 14.05.09.jpg"},
      {"JPEG, then PNG", "Shot 14.05.09.jpg", 1, 0, {}, "Shot 14.05.09.png"},
      {"JPEG, a name without an extension", "Shot.png", 0, 1, QStringLiteral("Typed"), "Typed.jpg"},
      {"PNG, a name without an extension", "Shot.jpg", 1, 0, QStringLiteral("Typed"), "Typed.png"},
      {"a typed extension stays", "Shot.png", 0, 0, QStringLiteral("Typed.jpeg"), "Typed.jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    when_up<QFileDialog>([&](QFileDialog* d) {
      const QStringList filters = d->nameFilters();
      ASSERT_EQ(filters.size(), 2);
      EXPECT_TRUE(filters[0].startsWith(QStringLiteral("PNG")) && filters[0].contains(QStringLiteral("*.png")));
      EXPECT_TRUE(filters[1].startsWith(QStringLiteral("JPEG")) && filters[1].contains(QStringLiteral("*.jpg")) &&
                  filters[1].contains(QStringLiteral("*.jpeg")));
      EXPECT_EQ(d->selectedNameFilter(), filters[c.first_type]);
      EXPECT_EQ(QDir(d->directory()).absolutePath().toStdString(), folder + "/Shots");
      ASSERT_NE(name_field(d), nullptr);
      EXPECT_EQ(name_field(d)->text().toStdString(), c.proposed);
      choose_type(d, c.chosen_type);
      if (!c.typed.isEmpty()) name_field(d)->setText(c.typed);
      QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(panel.choose_save_path(folder + "/Shots", c.proposed), std::optional<std::string>(folder + "/Shots/" + c.saved));
  }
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
