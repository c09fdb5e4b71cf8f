#include <gtest/gtest.h>

#include "app/capture_coordinator.h"
#include "hotkey/hotkey.h"
#include "overlay/editor/overlay_state.h"
#include "scroll/scroll_session.h"
#include "settings/settings_testing.h"
#include "shell_fixture.h"

namespace kv {
namespace {

using testing::FakeKeyGrab;
using testing::solid_image;

class Hotkey : public testing::ShellFixture {
 protected:
  void choose(const std::string& id) {
    Settings s = settings_snapshot();
    s.hotkey = id;
    set_settings_for_testing(s);
  }
  int press(uint32_t signature = kHotkeySignature, uint32_t id = kHotkeyId) {
    return p.key_grab.press(HotKeyId{signature, id});
  }
};

TEST_F(Hotkey, RegistersTheCombinationOfTheSetting) {
  struct Row {
    const char* id;
    uint32_t key_code, modifiers;
  };
  const Row rows[] = {
      {"cmd_shift_2", 19, 0x300}, {"ctrl_shift_2", 19, 0x1200}, {"opt_shift_s", 1, 0xA00},
      {"f13", 105, 0},            {"cmd_shift_4", 21, 0x300},
      // Anything else is the first row.
      {"", 19, 0x300},            {"CMD_SHIFT_2", 19, 0x300}, {"f13 ", 19, 0x300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    reset_hotkey_for_testing();
    FakeKeyGrab grab;
    Service<KeyGrab>::Scoped installed(&grab);
    choose(row.id);
    register_hotkey();
    ASSERT_EQ(grab.active.size(), 1u);
    const FakeKeyGrab::Grab& g = grab.active.begin()->second;
    EXPECT_EQ(g.key_code, row.key_code);
    EXPECT_EQ(g.modifiers, row.modifiers);
    EXPECT_EQ(g.id, (HotKeyId{0x4B737476, 1}));  // "Kstv", 1
    EXPECT_EQ(grab.handler_installs, 1);
    EXPECT_EQ(hotkey_registration_count(), 1u);
  }
}

TEST_F(Hotkey, RegisteringAgainLeavesOneRegistrationAndOneHandler) {
  register_hotkey();
  register_hotkey();
  EXPECT_EQ(p.key_grab.calls, (std::vector<std::string>{"register 19 768", "unregister", "register 19 768"}));
  EXPECT_EQ(p.key_grab.active.size(), 1u);
  EXPECT_EQ(hotkey_registration_count(), 1u);
  EXPECT_EQ(p.key_grab.handler_installs, 1);
  // One press, one capture.
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_EQ(c.screenshots.take().size(), 2u);
}

TEST_F(Hotkey, ATakenCombinationLeavesNoShortcutNamesTheWholeLabelAndKeepsTheSetting) {
  struct Row {
    const char* id;
    uint32_t key_code, modifiers;
    const char* toast;
  };
  const Row rows[] = {
      {"cmd_shift_2", 19, 0x300, "Shortcut \u21E7\u23182 is taken by another app"},
      {"f13", 105, 0, "Shortcut F13 (Print Screen on PC keyboards) is taken by another app"},
      {"cmd_shift_4", 21, 0x300, "Shortcut \u21E7\u23184 (turn off the macOS shortcut first) is taken by another app"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    reset_hotkey_for_testing();
    FakeKeyGrab grab;
    Service<KeyGrab>::Scoped installed(&grab);
    // A free shortcut first; then the taken one replaces it.
    choose("opt_shift_s");
    register_hotkey();
    grab.taken = {{row.key_code, row.modifiers}};
    choose(row.id);
    register_hotkey();
    EXPECT_EQ(toast(), row.toast);
    EXPECT_TRUE(grab.active.empty()) << "the old shortcut must stop working";
    EXPECT_EQ(hotkey_registration_count(), 0u);
    EXPECT_EQ(settings_snapshot().hotkey, row.id);
    EXPECT_EQ(grab.press(HotKeyId{kHotkeySignature, kHotkeyId}), kHotKeyHandled);
    EXPECT_FALSE(capture_requested());
    hide_toast();
  }
  // A free choice works again.
  reset_hotkey_for_testing();
  choose("ctrl_shift_2");
  register_hotkey();
  EXPECT_EQ(p.key_grab.active.size(), 1u);
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_TRUE(capture_requested());
}

TEST_F(Hotkey, OnlyTheProgramsOwnSignatureAndIdRunTheAction) {
  register_hotkey();
  EXPECT_EQ(press(0x4F746872 /* "Othr" */, kHotkeyId), kHotKeyHandled);
  EXPECT_EQ(press(kHotkeySignature, 2), kHotKeyHandled);
  EXPECT_EQ(p.key_grab.press(std::nullopt), kHotKeyEventParameterNotFound);
  EXPECT_FALSE(capture_requested());
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_TRUE(capture_requested());
}

TEST_F(Hotkey, APressStartsAnAreaCaptureAndNothingWhileBusyOrUnderAModalDialog) {
  register_hotkey();
  p.modal_windows.open = true;
  press();
  EXPECT_FALSE(capture_requested());
  p.modal_windows.open = false;

  press();
  auto requests = c.screenshots.take();
  ASSERT_EQ(requests.size(), 2u);
  press();  // images still pending
  EXPECT_FALSE(capture_requested());
  for (auto& r : requests) r.completion(solid_image(2, 2));
  p.dispatch.drain_main();
  ASSERT_TRUE(overlay_slot().has_value());
  EXPECT_EQ(overlay_slot().borrow("overlay")->intent, CaptureIntent::Area);
  press();  // overlay open
  EXPECT_FALSE(capture_requested());
}

TEST_F(Hotkey, APressDuringAScrollingCaptureFinishesItAndNoCaptureStartsMeanwhile) {
  register_hotkey();
  start_scroll_capture({100, 200, 32, 50}, 2);
  auto frame = c.screenshots.take();
  ASSERT_EQ(frame.size(), 1u);
  frame[0].completion(solid_image(64, 100, 40));
  p.dispatch.drain_main();
  start_capture(CaptureIntent::Text);  // the menu, while it runs
  EXPECT_FALSE(capture_requested());

  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_FALSE(scroll_session_exists());
  EXPECT_FALSE(capture_requested()) << "the press finished the scrolling capture only";
  EXPECT_EQ(p.pasteboard.pngs.size(), 1u);
  EXPECT_EQ(toast(), "Scrolling capture copied. \u2318S on the pin saves it");

  press();
  EXPECT_TRUE(capture_requested()) << "the next press starts an area capture";
}

}  // namespace
}  // namespace kv
