/*
 * Exercises the status menu's settings actions through the delegate's perform_action, the way a
 * menu click reaches them: a sender item whose tag picks a row, or no sender at all. Each test
 * removes or inspects the settings file to prove which action wrote it. It then checks the fake
 * key grab, the status item's rebuild count and the submenu check marks. The cases cover tags with
 * no row, a shortcut another program holds, HOME read at action time and the desktop's folder
 * names. They also cover the folder chooser and opening the save folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/status_menu.h"
#include "hotkey/hotkey_choice.h"
#include "settings/settings_testing.h"
#include "support/files.h"
#include "shell_fixture.h"
#include "support/files.h"

namespace kv {
namespace {

class SettingsActions : public testing::ShellFixture {
 protected:
  // Runs `action` as the menu does; nullopt tag: no sender.
  void run(std::string_view action, std::optional<int64_t> tag) {
    if (tag) {
      // The sender is a stack item tagged with the row number and goes out of scope when
      // perform_action returns.
      const MenuItem sender = tagged(*tag);
      delegate.perform_action(action, &sender);
    } else {
      delegate.perform_action(action, nullptr);
    }
  }
  // Comma-joined titles of the items in the named submenu whose state is 1, such as "JPEG".
  // Returns "(no submenu)" when the title is missing or has no submenu, so the comparison fails
  // instead of crashing.
  std::string checked(std::string_view submenu) {
    const MenuItem* sub = testing::find_item(menu(), submenu);
    if (!sub || !sub->submenu) return "(no submenu)";
    std::string out;
    for (const MenuItem& i : sub->submenu->items)
      if (i.state == 1) out += (out.empty() ? "" : ",") + i.title;
    return out;
  }
};

TEST_F(SettingsActions, SetHotkeySavesTheRowRegistersItAndRebuildsTheMenu) {
  struct Row {
    int64_t tag;
    const char* id;
    uint32_t key_code, modifiers;
  };
  // Tags are visited out of order and end at 0, so each step moves away from the previous choice.
  const Row rows[] = {
      {4, "cmd_shift_4", 21, 0x300},
      {1, "ctrl_shift_2", 19, 0x1200},
      {2, "opt_shift_s", 1, 0xA00},
      {3, "f13", 105, 0},
      {0, "cmd_shift_2", 19, 0x300},
  };
  // menus_set counts rebuilds across the loop, so one rebuild per action brings it to 5.
  int menus = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Removing the file first proves that this action wrote it.
    remove_settings_file();
    run("setHotkey:", row.tag);
    ASSERT_TRUE(written());
    EXPECT_EQ(written()->hotkey, row.id);
    // Exactly one active grab means the previous row is no longer registered.
    ASSERT_EQ(p.key_grab.active.size(), 1u);
    EXPECT_EQ(p.key_grab.active.begin()->second.key_code, row.key_code);
    EXPECT_EQ(p.key_grab.active.begin()->second.modifiers, row.modifiers);
    EXPECT_EQ(item().menus_set, ++menus);
    EXPECT_EQ(checked("Shortcut"), hotkey_choice_at(row.tag).label);
  }
}

TEST_F(SettingsActions, SetHotkeyWithoutARowChangesNothing) {
  // Rows use tags 0..4, so 5 is one past the end and -1 and INT64_MIN are negative. The empty
  // optional means no sender, and none of these may touch the file, the grab or the menu.
  for (std::optional<int64_t> tag : {std::optional<int64_t>(5), std::optional<int64_t>(-1),
                                     std::optional<int64_t>(INT64_MIN), std::optional<int64_t>()}) {
    run("setHotkey:", tag);
  }
  EXPECT_FALSE(written());
  EXPECT_TRUE(p.key_grab.calls.empty());
  EXPECT_EQ(item().menus_set, 0);
  // The in-memory hotkey keeps its default, cmd_shift_2.
  EXPECT_EQ(settings_snapshot().hotkey, "cmd_shift_2");
}

// A combination another program holds is neither stored nor checked: the
// shortcut chosen before stays registered, stored and checked.
TEST_F(SettingsActions, ATakenShortcutKeepsTheEarlierOneRegisteredStoredAndChecked) {
  run("setHotkey:", 2);  // Alt+Shift+S, free
  ASSERT_EQ(written()->hotkey, "opt_shift_s");
  const std::string before = testing::read_file(settings_path());
  // Key code 105 with no modifiers is the f13 row (tag 3), so the next choice fails to register.
  p.key_grab.taken = {{105, 0}};
  run("setHotkey:", 3);
  EXPECT_EQ(toast(), "Shortcut " + std::string(hotkey_choice_at(3).label) + " is taken by another app");
  EXPECT_EQ(settings_snapshot().hotkey, "opt_shift_s");
  EXPECT_EQ(testing::read_file(settings_path()), before) << "nothing is written";
  EXPECT_EQ(checked("Shortcut"), hotkey_choice_at(2).label);
  EXPECT_EQ(menu().items.at(0).key_equivalent, "s") << "Capture Area still shows the working shortcut";
  // There are two rebuilds: one for the first choice and one after the refusal, which keeps the
  // check on the earlier row.
  EXPECT_EQ(item().menus_set, 2);
  ASSERT_EQ(p.key_grab.active.size(), 1u);
  EXPECT_EQ(p.key_grab.active.begin()->second.key_code, 1u);
  // Pressing the still-registered shortcut is handled and starts a capture.
  EXPECT_EQ(p.key_grab.press(HotKeyId{kHotkeySignature, kHotkeyId}), kHotKeyHandled);
  EXPECT_TRUE(capture_requested());
}

TEST_F(SettingsActions, ChoosingTheCheckedItemStillWritesAndRebuilds) {
  // A fresh HOME: defaults in memory, no file yet.
  const std::string desktop = home.string() + "/Desktop";
  struct Case {
    const char* action;
    int64_t tag;
  };
  int menus = 0;
  // Tag 0 is already the default for each setting, yet each action still writes the whole record
  // and rebuilds.
  for (const Case& k : {Case{"setFormat:", 0}, Case{"setFolder:", 0}, Case{"setHotkey:", 0}}) {
    SCOPED_TRACE(k.action);
    remove_settings_file();
    run(k.action, k.tag);
    ASSERT_TRUE(written());
    EXPECT_EQ(*written(), settings_snapshot());
    EXPECT_EQ(item().menus_set, ++menus);
  }
  EXPECT_EQ(settings_snapshot().format, "png");
  EXPECT_EQ(settings_snapshot().save_dir, desktop);
  // 768 is 0x300, the cmd_shift_2 row's modifiers with key code 19. The grab records one register
  // call and nothing else.
  EXPECT_EQ(p.key_grab.calls, std::vector<std::string>{"register 19 768"});
}

TEST_F(SettingsActions, SetFormatStoresJpgOnlyForTagOne) {
  struct Case {
    std::optional<int64_t> tag;
    const char* format;
  };
  // jpg alternates with other tags, so each png case must overwrite a stored jpg. Any tag but 1,
  // including 2, -1 and no sender, gives png.
  for (const Case& k : {Case{1, "jpg"}, Case{0, "png"}, Case{1, "jpg"}, Case{2, "png"}, Case{1, "jpg"},
                        Case{-1, "png"}, Case{1, "jpg"}, Case{std::nullopt, "png"}}) {
    remove_settings_file();
    run("setFormat:", k.tag);
    ASSERT_TRUE(written());
    EXPECT_EQ(written()->format, k.format);
    EXPECT_EQ(checked("Format"), std::string(k.format) == "jpg" ? "JPEG" : "PNG");
  }
}

TEST_F(SettingsActions, SetFolderJoinsTheNameToTheHomeFolderReadNow) {
  // Each case's HOME lies inside the test's own, since the settings file
  // follows HOME too.
  const std::string base = home.string();
  struct Case {
    std::string home;
    std::optional<int64_t> tag;
    std::string save_dir;
  };
  // Tag 1 joins Pictures, and any other tag or none joins Desktop. A trailing slash on HOME adds
  // no second slash.
  const Case cases[] = {
      {base + "/ann", 1, base + "/ann/Pictures"},
      {base + "/ann", 0, base + "/ann/Desktop"},
      {base + "/ann/", 1, base + "/ann/Pictures"},
      {base + "/ann", 2, base + "/ann/Desktop"},
      {base + "/ann", std::nullopt, base + "/ann/Desktop"},
      // Bytes that are not UTF-8 become U+FFFD.
      {base + "/\xff", 1, base + "/\uFFFD/Pictures"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.save_dir);
    // HOME is read at each action, so changing it between runs changes the joined folder.
    setenv("HOME", k.home.c_str(), 1);
    // Only save_dir may change; the rest of the record must equal the snapshot taken before the
    // action.
    Settings expected = settings_snapshot();
    expected.save_dir = k.save_dir;
    run("setFolder:", k.tag);
    EXPECT_EQ(settings_snapshot(), expected);
    ASSERT_TRUE(written());
    EXPECT_EQ(*written(), expected);
    EXPECT_EQ(checked("Save Folder"), k.tag == 1 ? "Pictures" : "Desktop");
  }
  // Puts HOME back for the fixture's teardown.
  setenv("HOME", base.c_str(), 1);
}

// The desktop's own names for its folders (user-dirs.dirs, here localised
// and one of them outside HOME) are the Desktop and Pictures of the default,
// the menu's check marks and setFolder:.
TEST_F(SettingsActions, DesktopAndPicturesAreTheFoldersTheDesktopNames) {
  const std::string base = home.string();
  testing::write_file(base + "/.config/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                      "XDG_PICTURES_DIR=\"/srv/photos/ann\"\n");
  // The defaults are read again from the file just written.
  reset_settings_for_testing();
  // $HOME inside the file expands to the test's HOME.
  EXPECT_EQ(settings_snapshot().save_dir, base + "/Рабочий стол");
  run("setFolder:", 1);
  EXPECT_EQ(written()->save_dir, "/srv/photos/ann");
  EXPECT_EQ(checked("Save Folder"), "Pictures");
  run("setFolder:", 0);
  EXPECT_EQ(written()->save_dir, base + "/Рабочий стол");
  EXPECT_EQ(checked("Save Folder"), "Desktop");
  // A folder the file no longer names is another folder.
  testing::write_file(base + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\n");
  // Rebuilding rereads the file. The stored folder then matches neither name and shows under
  // Other, with HOME shortened to ~.
  build_status_menu(delegate);
  EXPECT_EQ(checked("Save Folder"), "Other: ~/Рабочий стол");
  run("setFolder:", 0);
  EXPECT_EQ(written()->save_dir, base + "/Desktop") << "a garbled line: the default name";
}

TEST_F(SettingsActions, ToggleMagnifierTwiceWritesTwiceAndEndsWhereItBegan) {
  // The magnifier starts on, so the first toggle stores false and the second true.
  for (bool expected : {false, true}) {
    remove_settings_file();
    run("toggleMagnifier:", std::nullopt);
    ASSERT_TRUE(written());
    EXPECT_EQ(written()->magnifier, expected);
    const MenuItem* m = testing::find_item(menu(), "Magnifier While Selecting");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state, expected ? 1 : 0);
  }
  EXPECT_EQ(item().menus_set, 2);
}

TEST_F(SettingsActions, ChooseFolderStartsAtTheSaveFolderAndACancelWritesNothing) {
  Settings s = settings_snapshot();
  s.save_dir = "/srv/shots";
  set_settings_for_testing(s);

  // A nullopt answer is a cancelled chooser.
  p.folder_chooser.answer = std::nullopt;
  // The tag plays no part: the chooser starts at the stored save folder and the app is activated
  // once.
  run("chooseFolder:", 2);
  EXPECT_EQ(p.folder_chooser.starts, std::vector<std::string>{"/srv/shots"});
  EXPECT_EQ(p.app.activations, 1);
  EXPECT_FALSE(written());
  EXPECT_EQ(item().menus_set, 0);

  p.folder_chooser.answer = home.string() + "/New Folder";
  run("chooseFolder:", std::nullopt);
  ASSERT_TRUE(written());
  EXPECT_EQ(written()->save_dir, home.string() + "/New Folder");
  EXPECT_EQ(item().menus_set, 1);
  // A folder that is neither Desktop nor Pictures is checked as Other, with HOME shortened to ~.
  EXPECT_EQ(checked("Save Folder"), "Other: ~/New Folder");
}

// The save folder goes to the file browser; when that fails, a toast says
// why.
TEST_F(SettingsActions, RevealFolderOpensTheSaveFolderAndToastsWhyItCouldNot) {
  Settings s = settings_snapshot();
  s.save_dir = "/srv/shots";
  set_settings_for_testing(s);
  run("revealFolder:", std::nullopt);
  EXPECT_EQ(p.app.opened, std::vector<std::string>{"/srv/shots"});
  EXPECT_EQ(toast(), "");

  // With a failure set, opening is still attempted, which makes the second entry in opened. The
  // toast wraps the reason with open_folder_failure_message.
  p.app.open_failure = "no program to open it is installed";
  run("revealFolder:", std::nullopt);
  EXPECT_EQ(p.app.opened.size(), 2u);
  EXPECT_EQ(toast(), open_folder_failure_message("no program to open it is installed"));
  // Revealing the folder writes no settings file.
  EXPECT_FALSE(written());
}

}  // namespace
}  // namespace kv
