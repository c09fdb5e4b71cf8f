// Save As: the dialog's start, the window given its keyboard back, the
// folder remembered, the file written in the format its name asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "image/save_with_panel.h"
#include "output/image_codec.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kv {
namespace {

using namespace kv::testing;
namespace fs = std::filesystem;

class SaveWithPanel : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    Settings s = default_settings();
    s.save_dir = home_ + "/Shots";
    set_settings_for_testing(s);
    fs::create_directories(home_ + "/Shots");
    fs::create_directories(home_ + "/Other");
    p.active_window.active = 0x2a00007;  // the window the user worked in
  }
  std::string saved_folder() { return load_settings().save_dir; }
  // Saves with the settings changed by `change`; the folder and the name
  // the dialog started with.
  std::pair<std::string, std::string> dialog_start(const std::function<void(Settings&)>& change) {
    Settings s = settings_snapshot();
    change(s);
    set_settings_for_testing(s);
    p.save_panel.runs.clear();
    save_image_with_panel(image);
    EXPECT_EQ(p.save_panel.runs.size(), 1u);
    return p.save_panel.runs.empty() ? std::pair<std::string, std::string>() : p.save_panel.runs[0];
  }
  FakePlatform p;
  ImageRef image = make_image(20, 10, busy_pixel);
};

TEST_F(SaveWithPanel, ProposesTheDefaultNameForTheFormatInTheSaveFolder) {
  struct Case {
    std::string format, extension;
  } cases[] = {{"png", ".png"}, {"jpg", ".jpg"}, {"JPG", ".png"}, {"gif", ".png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const auto [folder, name] = dialog_start([&](Settings& s) { s.format = c.format; });
    EXPECT_EQ(folder, home_ + "/Shots");
    EXPECT_TRUE(name.starts_with("Screenshot "));
    EXPECT_TRUE(name.ends_with(c.extension));
  }
}

// The dialog never starts in a folder that is not there (it would open in
// the working folder): a missing save folder's nearest existing parent is
// taken, else the home folder.
TEST_F(SaveWithPanel, AMissingSaveFolderStartsTheDialogAtItsNearestExistingParentElseAtHome) {
  write_file(home_ + "/file", "not a folder");
  fs::create_symlink(home_ + "/Other", home_ + "/to-other");
  fs::create_symlink(home_ + "/gone", home_ + "/dangling");
  struct Case {
    std::string save_dir, start;
  } cases[] = {
      {home_ + "/Shots", home_ + "/Shots"},
      {home_ + "/Shots/", home_ + "/Shots/"},
      {home_ + "/to-other", home_ + "/to-other"},
      {home_ + "/Shots/Missing/Deeper", home_ + "/Shots"},
      {home_ + "/file", home_},
      {home_ + "/file/x", home_},
      {home_ + "/dangling/x", home_},
      {"/kv-no-such-folder/x", "/"},
      {"Shots", home_},
      {"", home_},
  };
  // A relative path is not taken from the working folder either.
  fs::current_path(home_);
  p.save_panel.answer = std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save_dir);
    EXPECT_EQ(dialog_start([&](Settings& s) { s.save_dir = c.save_dir; }).first, c.start);
  }
}

TEST_F(SaveWithPanel, CancellingChangesNothingAndGivesTheKeyboardBack) {
  p.save_panel.on_run = [&] { p.active_window.active = 99; };  // the dialog took the keyboard
  p.save_panel.answer = std::nullopt;
  EXPECT_EQ(save_image_with_panel(image), SaveOutcome::cancelled());
  EXPECT_EQ(p.active_window.activated, std::vector<ActiveWindow::Id>{0x2a00007});
  EXPECT_EQ(saved_folder(), default_settings().save_dir);  // the file was never written
  EXPECT_EQ(settings_snapshot().save_dir, home_ + "/Shots");
  EXPECT_TRUE(fs::is_empty(home_ + "/Shots"));

  // Without an active window before, none is activated after.
  p.active_window.active.reset();
  p.active_window.activated.clear();
  save_image_with_panel(image);
  EXPECT_TRUE(p.active_window.activated.empty());
}

TEST_F(SaveWithPanel, SavingElsewhereRemembersThatFolderAndWritesTheChosenFormat) {
  struct Case {
    std::string name;
    bool jpeg;
  } cases[] = {{"mine.png", false}, {"mine.jpg", true}, {"mine.JPG", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home_ + "/Other/" + c.name;
    p.save_panel.answer = path;
    const SaveOutcome out = save_image_with_panel(image);
    EXPECT_EQ(out, SaveOutcome::saved(path));
    EXPECT_EQ(*save_outcome_message(out), "Saved " + c.name);
    EXPECT_EQ(settings_snapshot().save_dir, home_ + "/Other");
    EXPECT_EQ(saved_folder(), home_ + "/Other");  // written to the settings file
    const std::string bytes = read_file(path);
    EXPECT_EQ(is_jpeg(bytes), c.jpeg);
    if (!c.jpeg) {
      EXPECT_EQ(decode_png(bytes)->bgra, image_bgra(image));
    }
  }
}

TEST_F(SaveWithPanel, TheFolderIsRememberedEvenWhenTheWriteFails) {
  p.save_panel.answer = home_ + "/Gone/shot.png";
  const SaveOutcome out = save_image_with_panel(image);
  EXPECT_EQ(out, SaveOutcome::failed("No such file or directory (os error 2)"));
  EXPECT_EQ(*save_outcome_message(out), "Couldn't save: No such file or directory (os error 2)");
  EXPECT_EQ(settings_snapshot().save_dir, home_ + "/Gone");
  EXPECT_EQ(p.active_window.activated, std::vector<ActiveWindow::Id>{0x2a00007});
}

}  // namespace
}  // namespace kv
