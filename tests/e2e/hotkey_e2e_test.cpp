// The global shortcut in a real X session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

bool overlay_shown(AppSession& s) { return s.overlays().size() == 2; }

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
  EXPECT_EQ(toast->name, "Shortcut ⇧⌘2 is taken by another app");
  // Near the bottom of a screen, and gone after 1.6 s.
  EXPECT_EQ(toast->geometry.y + toast->geometry.height, 1080 - 80);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return !s.toast().has_value(); }, 4));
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
