/*
 * Checks the status menu that make_status_menu builds: a full dump of the default menu, a table of
 * cases over the stored settings, HOME, the login and screen-access state, an updater and a
 * shortcut taken by another program, the Shortcut submenu where the desktop owns key grabs, and
 * loading the settings file on first use. Settings, the hotkey-unavailable flag and HOME are
 * process-wide, so the fixture resets the first two after each test and every table case sets or
 * unsets HOME itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/status_menu.h"
#include "hotkey/hotkey_choice.h"
#include "hotkey/hotkey_status.h"
#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/fake_platform.h"
#include "support/menu_helpers.h"
#include "support/scoped_home.h"
#include "ui/texts.h"

namespace kv {
namespace {

using NullTarget = testing::NullMenuTarget;

// One line per item: title | action | target | key equivalent and mask |
// tag | state; submenus indented below their item.
std::string dump(const Menu& menu, const MenuTarget* target, int depth = 0) {
  // Each nesting level indents by two spaces; the target column prints "t" for the target under
  // test, "?" for any other target and "-" for none.
  std::string out(depth * 2, ' ');
  out += "autoenables=" + std::to_string(menu.autoenables_items) + "\n";
  for (const MenuItem& item : menu.items) {
    out += std::string(depth * 2, ' ');
    if (item.separator) {
      out += "---\n";
      continue;
    }
    char mask[32];
    // With "%#llx" a zero mask prints as "0" with no "0x" prefix, which is why the f13 case
    // expects "\"…\" 0" rather than "0x0".
    std::snprintf(mask, sizeof mask, "%#llx", static_cast<unsigned long long>(item.key_equivalent_modifier_mask));
    out += item.title + " | " + item.action + " | " +
           (item.target == target ? "t" : item.target ? "?" : "-") + " | \"" + item.key_equivalent + "\" " +
           mask + " | " + std::to_string(item.tag) + " | " + std::to_string(item.state) + "\n";
    if (item.submenu) out += dump(*item.submenu, target, depth + 1);
  }
  return out;
}

// A missing item records a failure and returns one shared default item, so the test reports the
// miss and goes on.
const MenuItem& item_titled(const Menu& menu, std::string_view title) {
  if (const MenuItem* item = testing::find_item(menu, title)) return *item;
  ADD_FAILURE() << "no item " << title;
  static MenuItem none;
  return none;
}

// The state of each item of a submenu, as "Title=state" words.
std::string states(const Menu& menu) {
  std::string out;
  for (const MenuItem& item : menu.items) {
    // The reveal-folder command and separators are skipped, so the Save Folder submenu yields only
    // its three choices, e.g. "Desktop=1 Pictures=0 Other…=0".
    if (item.separator || item.action == "revealFolder:") continue;
    out += (out.empty() ? "" : " ") + item.title + "=" + std::to_string(item.state);
  }
  return out;
}

// The title of shortcut row `row`.
std::string label(size_t row) { return std::string(hotkey_choice_at(row).label); }

// The Shortcut submenu's states with row `on` checked, or none.
std::string shortcut_states(std::optional<size_t> on) {
  // For on = 1 this gives "<label 0>=0 <label 1>=1 …" over every row; with nullopt no row compares
  // equal, so every row is 0.
  std::string out;
  for (size_t row = 0; row < hotkey_choice_count(); ++row)
    out += (out.empty() ? "" : " ") + label(row) + "=" + (on == row ? "1" : "0");
  return out;
}

class StatusMenu : public ::testing::Test {
 protected:
  // Both are global, so a case that changed them would otherwise leak into the next test.
  void TearDown() override {
    reset_settings_for_testing();
    set_hotkey_unavailable(false);
  }
  testing::ScopedHome home_;
  NullTarget target_;
};

TEST_F(StatusMenu, WholeMenuWithTheDefaults) {
  testing::FakePlatform platform;
  // HOME must match the stored folder's prefix for the Desktop row to be checked.
  setenv("HOME", "/Users/ann", 1);
  set_settings_for_testing({"cmd_shift_2", "/Users/ann/Desktop", "png", true, false, 0, 3.0});
  const auto menu = make_status_menu(&target_, false);
  EXPECT_EQ(dump(*menu, &target_),
            "autoenables=0\n"
            "Capture Area | capture: | t | \"2\" 0x120000 | 0 | 0\n"
            "Capture Text (OCR) | captureText: | t | \"\" 0x100000 | 0 | 0\n"
            "Pin Area to Screen | capturePin: | t | \"\" 0x100000 | 0 | 0\n"
            "Scrolling Capture | captureScroll: | t | \"\" 0x100000 | 0 | 0\n"
            "---\n"
            "Shortcut |  | - | \"\" 0x100000 | 0 | 0\n"
            "  autoenables=1\n"
            "  " + label(0) + " | setHotkey: | t | \"\" 0x100000 | 0 | 1\n"
            "  " + label(1) + " | setHotkey: | t | \"\" 0x100000 | 1 | 0\n"
            "  " + label(2) + " | setHotkey: | t | \"\" 0x100000 | 2 | 0\n"
            "  " + label(3) + " | setHotkey: | t | \"\" 0x100000 | 3 | 0\n"
            "  " + label(4) + " | setHotkey: | t | \"\" 0x100000 | 4 | 0\n"
            "Save Folder |  | - | \"\" 0x100000 | 0 | 0\n"
            "  autoenables=1\n"
            "  Desktop | setFolder: | t | \"\" 0x100000 | 0 | 1\n"
            "  Pictures | setFolder: | t | \"\" 0x100000 | 1 | 0\n"
            "  Other… | chooseFolder: | t | \"\" 0x100000 | 2 | 0\n"
            "  ---\n"
            "  " + kOpenSaveFolderTitle + " | revealFolder: | t | \"\" 0x100000 | 0 | 0\n"
            "Format |  | - | \"\" 0x100000 | 0 | 0\n"
            "  autoenables=1\n"
            "  PNG | setFormat: | t | \"\" 0x100000 | 0 | 1\n"
            "  JPEG | setFormat: | t | \"\" 0x100000 | 1 | 0\n"
            "Magnifier While Selecting | toggleMagnifier: | t | \"\" 0x100000 | 0 | 1\n"
            "Open at Login | toggleLogin: | t | \"\" 0x100000 | 0 | 0\n"
            "---\n"
            "About Kestrovin | about: | t | \"\" 0x100000 | 0 | 0\n"
            "Quit Kestrovin | quit: | t | \"q\" 0x40000 | 0 | 0\n");
}

// The defaults describe the menu of the "defaults" case; each case's setup changes only what it
// tests on a fresh copy.
struct Inputs {
  std::optional<std::string> home = "/Users/ann";
  Settings settings{"cmd_shift_2", "/Users/ann/Desktop", "png", true, false, 0, 3.0};
  int login = 0;
  bool access = true;
  bool updater = false;
  bool services = true;  // false: no login or screen access service installed
  bool shortcut_taken = false;  // another program holds the stored shortcut
};

// What each case expects; whatever a case leaves out is the default menu's.
struct Expect {
  std::string capture = "\"2\" 0x120000";
  std::string shortcuts = shortcut_states(0);
  std::string folders = "Desktop=1 Pictures=0 Other…=0";
  std::string formats = "PNG=1 JPEG=0";
  int magnifier = 1;
  int login = 0;
  // The entries after "Open at Login", separators included.
  std::string tail = "--- / About Kestrovin / Quit Kestrovin";
  // Thirteen top-level items: four captures, a separator, three submenus, Magnifier, Open at
  // Login, a separator, About and Quit.
  size_t entries = 13;
};

struct Case {
  const char* name;
  std::function<void(Inputs&)> setup;
  Expect expect;
};

const std::string kNoShortcutOn = shortcut_states(std::nullopt);

auto hotkey(std::string id) {
  return [id](Inputs& in) { in.settings.hotkey = id; };
}
// A nullopt home makes the test unset HOME rather than set it empty.
auto save_dir(std::optional<std::string> home, std::string dir) {
  return [home, dir](Inputs& in) {
    in.home = home;
    in.settings.save_dir = dir;
  };
}
// For example folders("Other: ~/Shots", 1) gives "Desktop=0 Pictures=0 Other: ~/Shots=1": the
// Other item's title changes to show the stored folder.
auto folders(std::string other_title, int other_on, int desktop = 0, int pictures = 0) {
  return "Desktop=" + std::to_string(desktop) + " Pictures=" + std::to_string(pictures) + " " + other_title +
         "=" + std::to_string(other_on);
}

// The folder cases show that the home prefix is cut as plain text: "/Users/anna/Shots" under
// "/Users/ann" shows "~a/Shots", and under "/Users/ann/" the folder "/Users/ann/Shots" shows
// "~Shots". Only the exact formats "png" and "jpg" check a row, and only login state 1 checks Open
// at Login.
std::vector<Case> cases() {
  return {
      {"defaults", [](Inputs&) {}, {}},
      {"ctrl_shift_2", hotkey("ctrl_shift_2"),
       {.capture = "\"2\" 0x60000", .shortcuts = shortcut_states(1)}},
      {"opt_shift_s", hotkey("opt_shift_s"),
       {.capture = "\"s\" 0xa0000", .shortcuts = shortcut_states(2)}},
      {"f13 shows the function key alone", hotkey("f13"),
       {.capture = "\"\xEF\x9C\x90\" 0", .shortcuts = shortcut_states(3)}},
      {"cmd_shift_4", hotkey("cmd_shift_4"),
       {.capture = "\"4\" 0x120000", .shortcuts = shortcut_states(4)}},
      {"unknown id: row 0's key, no row on", hotkey("cmd_f"), {.shortcuts = kNoShortcutOn}},
      {"empty id", hotkey(""), {.shortcuts = kNoShortcutOn}},
      {"id differing in case", hotkey("F13"), {.shortcuts = kNoShortcutOn}},
      {"stored shortcut held by another program: no row on, no key",
       [](Inputs& in) {
         // f13 would show its function-key string, but with the shortcut taken the capture item
         // shows no key at all.
         in.settings.hotkey = "f13";
         in.shortcut_taken = true;
       },
       {.capture = "\"\" 0x100000", .shortcuts = kNoShortcutOn}},
      {"pictures", save_dir("/Users/ann", "/Users/ann/Pictures"), {.folders = "Desktop=0 Pictures=1 Other…=0"}},
      {"trailing slash matches no fixed folder", save_dir("/Users/ann", "/Users/ann/Desktop/"),
       {.folders = folders("Other: ~/Desktop/", 1)}},
      {"inside home", save_dir("/Users/ann", "/Users/ann/Shots"), {.folders = folders("Other: ~/Shots", 1)}},
      {"outside home", save_dir("/Users/ann", "/Volumes/X"), {.folders = folders("Other: /Volumes/X", 1)}},
      {"text prefix, not a path prefix", save_dir("/Users/ann", "/Users/anna/Shots"),
       {.folders = folders("Other: ~a/Shots", 1)}},
      {"home itself", save_dir("/Users/ann", "/Users/ann"), {.folders = folders("Other: ~", 1)}},
      {"home with a trailing slash", save_dir("/Users/ann/", "/Users/ann/Desktop"), {}},
      {"home with a trailing slash, other folder", save_dir("/Users/ann/", "/Users/ann/Shots"),
       {.folders = folders("Other: ~Shots", 1)}},
      {"home unset, desktop", save_dir(std::nullopt, "/Desktop"), {}},
      {"home unset, pictures", save_dir(std::nullopt, "/Pictures"), {.folders = "Desktop=0 Pictures=1 Other…=0"}},
      {"home unset, other", save_dir(std::nullopt, "/Volumes/X"), {.folders = folders("Other: ~Volumes/X", 1)}},
      {"empty home", save_dir("", "Desktop"), {}},
      {"empty home, absolute folder", save_dir("", "/Volumes/X"), {.folders = folders("Other: ~/Volumes/X", 1)}},
      {"home not UTF-8", save_dir("/home/\xFF", "/home/\xEF\xBF\xBD/Desktop"), {}},
      {"home not UTF-8, other", save_dir("/home/\xFF", "/home/\xEF\xBF\xBD/x"), {.folders = folders("Other: ~/x", 1)}},
      {"jpg", [](Inputs& in) { in.settings.format = "jpg"; }, {.formats = "PNG=0 JPEG=1"}},
      {"jpeg", [](Inputs& in) { in.settings.format = "jpeg"; }, {.formats = "PNG=0 JPEG=0"}},
      {"PNG", [](Inputs& in) { in.settings.format = "PNG"; }, {.formats = "PNG=0 JPEG=0"}},
      {"magnifier off", [](Inputs& in) { in.settings.magnifier = false; }, {.magnifier = 0}},
      {"login enabled", [](Inputs& in) { in.login = 1; }, {.login = 1}},
      {"login requires approval", [](Inputs& in) { in.login = 2; }, {.login = 0}},
      {"login not found", [](Inputs& in) { in.login = 3; }, {.login = 0}},
      {"no screen access", [](Inputs& in) { in.access = false; },
       {.tail = "--- / " + std::string(kScreenAccessMenuTitle) + " / About Kestrovin / Quit Kestrovin", .entries = 14}},
      {"updater", [](Inputs& in) { in.updater = true; },
       {.tail = "--- / About Kestrovin / Check for Updates… / Quit Kestrovin", .entries = 14}},
      {"both optional items",
       [](Inputs& in) {
         in.access = false;
         in.updater = true;
       },
       {.tail = "--- / " + std::string(kScreenAccessMenuTitle) + " / About Kestrovin / Check for Updates… / Quit Kestrovin",
        .entries = 15}},
      {"no services: login off, access granted",
       [](Inputs& in) {
         // With services off no FakePlatform is made, so these login and access values never reach
         // the menu, which shows login off and no screen-access item.
         in.services = false;
         in.login = 1;
         in.access = false;
       },
       {}},
  };
}

// Each case gets fresh Inputs, and HOME, settings and the hotkey flag are all set again, so no
// case depends on the one before it.
TEST_F(StatusMenu, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Inputs in;
    c.setup(in);
    if (in.home) {
      setenv("HOME", in.home->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    set_settings_for_testing(in.settings);
    set_hotkey_unavailable(in.shortcut_taken);
    // The optional keeps the fake platform alive only for this case and only when services are
    // wanted.
    std::optional<testing::FakePlatform> platform;
    if (in.services) {
      platform.emplace();
      platform->login.current = in.login;
      platform->access.granted = in.access;
    }
    const auto menu = make_status_menu(&target_, in.updater);
    const Expect& e = c.expect;

    // Item 0 is Capture Area, whose key equivalent and mask follow the chosen shortcut row.
    const MenuItem& capture = menu->items.at(0);
    char mask[32];
    std::snprintf(mask, sizeof mask, "%#llx", static_cast<unsigned long long>(capture.key_equivalent_modifier_mask));
    EXPECT_EQ("\"" + capture.key_equivalent + "\" " + mask, e.capture);
    EXPECT_EQ(states(*item_titled(*menu, "Shortcut").submenu), e.shortcuts);
    EXPECT_EQ(states(*item_titled(*menu, "Save Folder").submenu), e.folders);
    EXPECT_EQ(states(*item_titled(*menu, "Format").submenu), e.formats);
    EXPECT_EQ(item_titled(*menu, "Magnifier While Selecting").state, e.magnifier);
    EXPECT_EQ(item_titled(*menu, "Open at Login").state, e.login);
    std::string tail;
    // Index 10 counts four captures, a separator, three submenus, Magnifier and Open at Login; the
    // optional screen-access and updater items all fall after it.
    for (size_t i = 10; i < menu->items.size(); ++i)  // from the separator after "Open at Login"
      tail += (tail.empty() ? "" : " / ") + (menu->items[i].separator ? "---" : menu->items[i].title);
    EXPECT_EQ(tail, e.tail);
    EXPECT_EQ(menu->items.size(), e.entries);
  }
}

// Where no program may grab keys, the desktop's keyboard settings choose
// the shortcut: the submenu says so and offers no choice, and the capture
// item shows no key.
TEST_F(StatusMenu, TheDesktopChoosesTheShortcutWhereKeysCannotBeGrabbed) {
  // Only grabs_keys is overridden, so every other key-grab behaviour stays the fake's.
  struct NoGrabs : testing::FakeKeyGrab {
    bool grabs_keys() const override { return false; }
  };
  // The grabbing pass is the control: the same menu with key grabs shows key "2" and the full list
  // of rows.
  for (bool grabs : {true, false}) {
    testing::FakePlatform platform;
    NoGrabs no_grabs;
    std::optional<Service<KeyGrab>::Scoped> installed;
    // The override lives in the optional, so it ends with the iteration and does not reach the
    // next pass.
    if (!grabs) installed.emplace(&no_grabs);
    const auto menu = make_status_menu(&target_, false);
    const Menu& shortcut = *item_titled(*menu, "Shortcut").submenu;
    const MenuItem& capture = menu->items.at(0);
    if (grabs) {
      EXPECT_EQ(capture.key_equivalent, "2");
      // More than two items means the rows are offered as choices rather than the two desktop
      // notes.
      EXPECT_GT(shortcut.items.size(), 2u);
      continue;
    }
    EXPECT_EQ(capture.key_equivalent, "");
    ASSERT_EQ(shortcut.items.size(), 2u);
    EXPECT_EQ(shortcut.items[0].title, kDesktopShortcutTitle);
    EXPECT_EQ(shortcut.items[1].title, kDesktopShortcutCommandTitle);
    for (const MenuItem& item : shortcut.items) {
      EXPECT_TRUE(item.action.empty());
      EXPECT_EQ(item.target, nullptr);
    }
    // With autoenabling on, items that have no action show as disabled, so the two notes cannot be
    // chosen.
    EXPECT_TRUE(shortcut.autoenables_items) << "items without an action are disabled";
  }
}

// Uses a real temporary HOME with a settings file, so the menu reflects settings read from disk
// rather than ones set for testing.
TEST_F(StatusMenu, LoadsTheSettingsOnFirstUse) {
  std::string home = (std::filesystem::temp_directory_path() / "kv-menu-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so home then names the folder it created.
  ASSERT_NE(mkdtemp(home.data()), nullptr);
  setenv("HOME", home.c_str(), 1);
  const std::string folder = home + "/.config/kestrovin";
  std::filesystem::create_directories(folder);
  // Only hotkey and format are written; the expected key "s" and the checked JPEG row come from
  // this file.
  std::ofstream(folder + "/settings.toml") << "hotkey = \"opt_shift_s\"\nformat = \"jpg\"\n";
  // Clears any loaded settings so make_status_menu must load them from the file.
  reset_settings_for_testing();
  testing::FakePlatform platform;
  const auto menu = make_status_menu(&target_, false);
  EXPECT_EQ(menu->items.at(0).key_equivalent, "s");
  EXPECT_EQ(states(*item_titled(*menu, "Format").submenu), "PNG=0 JPEG=1");
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace kv
