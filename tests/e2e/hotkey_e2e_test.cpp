// The global shortcut in a real X session.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/app_session.h"
#include "hotkey/hotkey_choice.h"

namespace kv::testing {
namespace {

bool overlay_shown(AppSession& s) { return s.overlays().size() == 2; }

constexpr int kShortcutRows = 5;

// The Shortcut submenu, once it is on screen beside the tray menu (on
// either side).
std::optional<AppWindow> shortcut_submenu(AppSession& s) {
  auto top = s.menu();
  if (!top) return std::nullopt;
  for (const AppWindow& w : s.app_windows())
    if (w.override_redirect && w.id != top->id && w.geometry.width < 500 && w.geometry.height > 60) return w;
  return std::nullopt;
}

// Opens the tray menu and its Shortcut submenu with the keys; the first
// row is then highlighted.
::testing::AssertionResult open_shortcut_submenu(AppSession& s) {
  if (auto opened = s.menu_open(0.1); !opened) s.open_menu();
  // Capture Area, Capture Text, Pin Area, Scrolling Capture, (separator),
  // Shortcut.
  s.xdotool({"key", "Down", "Down", "Down", "Down", "Down", "Right"});
  if (XvfbSession::wait_until([&] { return shortcut_submenu(s).has_value(); }, 5))
    return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure() << "the Shortcut submenu did not open; windows:";
  for (const AppWindow& w : s.app_windows())
    failure << " " << w.geometry.x << "," << w.geometry.y << " " << w.geometry.width << "x" << w.geometry.height
            << (w.override_redirect ? " (override-redirect)" : "");
  return failure << "; log:\n" << s.app_log();
}

// The rows of the open Shortcut submenu that show a check mark: marks in
// the column left of the titles, told from the row's own background (the
// highlighted row has another), read from the screen.
std::vector<int> checked_shortcut_rows(AppSession& s) {
  auto sub = shortcut_submenu(s);
  if (!sub) return {-1};
  const WindowGeometry g = sub->geometry;
  const std::vector<uint32_t> px = s.pixels(g);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * g.width + x]; };
  std::vector<int> rows;
  const double row_height = g.height / static_cast<double>(kShortcutRows);
  for (int row = 0; row < kShortcutRows; ++row) {
    const int y0 = static_cast<int>((row + 0.2) * row_height), y1 = static_cast<int>((row + 0.8) * row_height);
    int marks = 0;
    for (int y = y0; y < y1; ++y) {
      const uint32_t background = at(g.width - 3, y);
      for (int x = 2; x < 22; ++x) marks += !near_rgb(at(x, y), background, 60);
    }
    if (marks > 4) rows.push_back(row);
  }
  return rows;
}

// Closes the tray menu and its submenu.
void close_menus(AppSession& s) {
  s.xdotool({"key", "Escape", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return !s.menu().has_value(); }, 5));
}

std::string stored_hotkey(AppSession& s) {
  const std::string text = s.settings_text();
  const std::string key = "hotkey = \"";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "(none)";
  const size_t end = text.find('"', at + key.size());
  return text.substr(at + key.size(), end - at - key.size());
}

TEST(HotkeyE2E, DefaultShortcutOpensTheOverlayAlsoWithNumLock) {
  AppSession s;
  s.start_app();
  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(s.overlay_open());
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));

  s.xdotool({"key", "Num_Lock"});
  s.xdotool({"key", "super+shift+2"});
  EXPECT_TRUE(s.overlay_open()) << "with Num Lock on";
  s.xdotool({"key", "Escape"});
  s.xdotool({"key", "Num_Lock"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(HotkeyE2E, ACombinationHeldByAnotherClientGivesTheToast) {
  AppSession s;
  // Another client holds the default combination before Kestrovin starts.
  ASSERT_GT(s.hold_default_shortcut(), 0);
  s.start_app(/*wait_for_shortcut=*/false);
  std::optional<AppWindow> toast;
  ASSERT_TRUE(XvfbSession::wait_until([&] { return (toast = s.toast()).has_value(); }, 10)) << s.app_log();
  EXPECT_EQ(toast->name, "Shortcut " + std::string(hotkey_choice_at(0).label) + " is taken by another app");
  // Near the bottom of a screen, and gone after 1.6 s.
  EXPECT_EQ(toast->geometry.y + toast->geometry.height, 1080 - 80);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return !s.toast().has_value(); }, 4));
  EXPECT_TRUE(s.alive_and_answering());
}

// The window manager holding Print (as many desktops do) makes the F13 row,
// which also grabs Print, taken: choosing it keeps Super+Shift+2 working,
// checked and stored.
TEST(HotkeyE2E, ChoosingATakenShortcutKeepsTheOneBefore) {
  AppSession s;
  ASSERT_GT(s.start_helper({KV_HOLD_KEY_GRAB_PATH, "none", "Print"}, "held", true), 0);
  s.start_app();
  ASSERT_EQ(stored_hotkey(s), "cmd_shift_2");
  ASSERT_TRUE(open_shortcut_submenu(s));
  EXPECT_EQ(checked_shortcut_rows(s), std::vector<int>{0});
  s.xdotool({"key", "Down", "Down", "Down", "Return"});  // F13 (Print Screen on PC keyboards)

  std::optional<AppWindow> toast;
  ASSERT_TRUE(XvfbSession::wait_until([&] { return (toast = s.toast()).has_value(); }, 10)) << s.app_log();
  EXPECT_EQ(toast->name, hotkey_taken_message(hotkey_choice_for_id("f13")));
  EXPECT_EQ(stored_hotkey(s), "cmd_shift_2");
  ASSERT_TRUE(open_shortcut_submenu(s));
  EXPECT_EQ(checked_shortcut_rows(s), std::vector<int>{0}) << "the working shortcut stays checked";
  close_menus(s);

  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(s.overlay_open()) << "the shortcut before still works";
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

// A stored shortcut another program holds at launch: the toast, no row
// checked, the setting kept; at the next launch after the other program
// let go, it works and is checked.
TEST(HotkeyE2E, AStoredShortcutTakenAtLaunchShowsNoneActiveAndWorksAgainOnceFree) {
  AppSession s;
  const std::filesystem::path folder = s.home() + "/.config/kestrovin";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.toml") << "hotkey = \"ctrl_shift_2\"\n";
  const std::string stored = s.settings_text();
  const pid_t holder = s.start_helper({KV_HOLD_KEY_GRAB_PATH, "control+shift", "2"}, "held", true);
  ASSERT_GT(holder, 0);
  s.start_app(/*wait_for_shortcut=*/false);
  std::optional<AppWindow> toast;
  ASSERT_TRUE(XvfbSession::wait_until([&] { return (toast = s.toast()).has_value(); }, 10)) << s.app_log();
  EXPECT_EQ(toast->name, hotkey_taken_message(hotkey_choice_for_id("ctrl_shift_2")));
  ASSERT_TRUE(open_shortcut_submenu(s));
  EXPECT_EQ(checked_shortcut_rows(s), std::vector<int>{}) << "no shortcut is active";
  close_menus(s);
  EXPECT_EQ(s.settings_text(), stored);
  EXPECT_TRUE(s.alive_and_answering());

  // The other program lets go; the next launch has the stored shortcut.
  ASSERT_FALSE(s.app_exited());
  ::kill(holder, SIGKILL);
  s.start_app(/*wait_for_shortcut=*/false);
  bool open = false;
  for (int attempt = 0; attempt < 30 && !open; ++attempt) {
    s.xdotool({"key", "ctrl+shift+2"});
    open = XvfbSession::wait_until([&] { return overlay_shown(s); }, 0.5);
  }
  ASSERT_TRUE(open) << s.app_log();
  ASSERT_TRUE(s.overlay_open());
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  ASSERT_TRUE(open_shortcut_submenu(s));
  EXPECT_EQ(checked_shortcut_rows(s), std::vector<int>{1});
  close_menus(s);
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(HotkeyE2E, AHeldShortcutOpensOneCaptureOnly) {
  AppSession s;
  s.start_app();
  // Held (the server repeats it), the overlay closed with Escape while it
  // is still held: the repeats must not open another.
  s.xdotool({"keydown", "super+shift+2"});
  ASSERT_TRUE(s.overlay_open());
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  s.xdotool({"sleep", "1.2", "keyup", "2", "keyup", "shift", "keyup", "super"});
  XvfbSession::wait_until([&] { return false; }, 0.5);  // a pause: nothing may open
  EXPECT_TRUE(s.overlays().empty()) << "auto-repeat reopened the overlay";
  EXPECT_TRUE(s.alive_and_answering());
  s.xdotool({"key", "super+shift+2"});
  EXPECT_TRUE(s.overlay_open()) << "the next press still works";
}

// The overlay holds the keyboard, so the shortcut reaches it as an ordinary
// key; there it must do nothing. Alt+Shift+S would start a scrolling
// capture of the selection; the Super row is a Command key, which would
// commit the text being typed.
TEST(HotkeyE2E, TheShortcutChangesNothingWhileTheOverlayIsOpen) {
  struct Row {
    const char* id;
    const char* keys;
  };
  for (const Row& row : {Row{"opt_shift_s", "alt+shift+s"}, Row{"cmd_shift_2", "super+shift+2"}}) {
    SCOPED_TRACE(row.id);
    AppSession s;
    const std::filesystem::path folder = s.home() + "/.config/kestrovin";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.toml") << "hotkey = \"" << row.id << "\"\n";
    s.start_app(/*wait_for_shortcut=*/false);
    bool open = false;
    for (int attempt = 0; attempt < 30 && !open; ++attempt) {
      s.xdotool({"key", row.keys});
      open = XvfbSession::wait_until([&] { return overlay_shown(s); }, 0.5);
    }
    ASSERT_TRUE(open) << s.app_log();
    ASSERT_TRUE(s.overlay_open());
    auto pause = [] { XvfbSession::wait_until([] { return false; }, 0.3); };

    // A selection on the left monitor, then the shortcut.
    s.xdotool({"mousemove", "300", "300", "mousedown", "1", "mousemove", "500", "450", "mousemove", "700", "600",
               "mouseup", "1"});
    s.xdotool({"key", row.keys});
    pause();
    EXPECT_TRUE(overlay_shown(s)) << "the shortcut finished the selection";

    // Typing into a text entry, then the shortcut: the text stays open, so
    // the first Escape commits it and the overlay stays.
    s.xdotool({"key", "t"});
    s.xdotool({"mousemove", "500", "450", "click", "1"});
    s.xdotool({"type", "ab"});
    s.xdotool({"key", row.keys});
    s.xdotool({"key", "Escape"});
    pause();
    EXPECT_TRUE(overlay_shown(s)) << "the shortcut committed the text";
    // Text with a mark made: the next Escape closes.
    s.xdotool({"key", "Escape"});
    EXPECT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
    EXPECT_TRUE(s.alive_and_answering());
  }
}

}  // namespace
}  // namespace kv::testing
