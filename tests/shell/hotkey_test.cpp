/*
 * Drives register_hotkey through the shell fixture's FakeKeyGrab and checks several behaviours. It
 * covers which key code and modifiers each stored id registers, and that registering again
 * unregisters first while installing the handler only once. When a chosen combination is taken,
 * the earlier one is put back and a toast names the taken label; when nothing can be registered,
 * hotkey_unavailable reports it. Presses of the program's own signature and id start an area
 * capture only when no modal dialog, pending capture or overlay is in the way, and a press during
 * a scrolling capture finishes that capture instead.
 */
#include <gtest/gtest.h>

#include "app/capture_coordinator.h"
#include "hotkey/hotkey.h"
#include "hotkey/hotkey_choice.h"
#include "hotkey/hotkey_status.h"
#include "overlay/editor/dispatch.h"
#include "overlay/editor/overlay_state.h"
#include "scroll/scroll_session.h"
#include "settings/settings_testing.h"
#include "shell_fixture.h"
#include "support/files.h"
#include "ui/texts.h"

namespace kv {
namespace {

using testing::FakeKeyGrab;
using testing::solid_image;

class Hotkey : public testing::ShellFixture {
 protected:
  // Copies the current settings and changes only the hotkey field, so every other field keeps its
  // value for the test.
  void choose(const std::string& id) {
    Settings s = settings_snapshot();
    s.hotkey = id;
    set_settings_for_testing(s);
  }
  // By default this presses the program's own signature and id; other values test how foreign
  // presses are filtered. It returns the handler's status code.
  int press(uint32_t signature = kHotkeySignature, uint32_t id = kHotkeyId) {
    return p.key_grab.press(HotKeyId{signature, id});
  }
};

TEST_F(Hotkey, RegistersTheCombinationOfTheSetting) {
  struct Row {
    const char* id;
    uint32_t key_code, modifiers;
  };
  // Ids are matched exactly. An empty id, an upper-case id and an id with a trailing blank all
  // fall back to the first row's values, 19 and 0x300.
  const Row rows[] = {
      {"cmd_shift_2", 19, 0x300}, {"ctrl_shift_2", 19, 0x1200}, {"opt_shift_s", 1, 0xA00},
      {"f13", 105, 0},            {"cmd_shift_4", 21, 0x300},
      // Anything else is the first row.
      {"", 19, 0x300},            {"CMD_SHIFT_2", 19, 0x300}, {"f13 ", 19, 0x300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Each row resets hotkey state and installs its own fake grab, so active grabs, handler
    // installs and the registration count start from zero for every row.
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
  // 768 is 0x300 in decimal. The second call unregisters the first registration before it
  // registers the same combination again.
  EXPECT_EQ(p.key_grab.calls, (std::vector<std::string>{"register 19 768", "unregister", "register 19 768"}));
  EXPECT_EQ(p.key_grab.active.size(), 1u);
  EXPECT_EQ(hotkey_registration_count(), 1u);
  EXPECT_EQ(p.key_grab.handler_installs, 1);
  // One press, one capture.
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_EQ(c.screenshots.take().size(), 2u);
}

// Choosing a combination another program holds: the shortcut registered
// before stays registered and keeps working; the toast names the whole
// label of the one that is taken.
TEST_F(Hotkey, ATakenCombinationKeepsTheShortcutRegisteredBeforeAndNamesTheWholeLabel) {
  struct Row {
    const char* id;
    uint32_t key_code, modifiers;
    std::string toast;
  };
  // The toast text is built from the label of the choice at the given index. The test uses indices
  // 0, 3 and 4 for the ids in the same rows, so labels are not written twice.
  const auto taken = [](size_t row) {
    return "Shortcut " + std::string(hotkey_choice_at(row).label) + " is taken by another app";
  };
  const Row rows[] = {
      {"cmd_shift_2", 19, 0x300, taken(0)},
      {"f13", 105, 0, taken(3)},
      {"cmd_shift_4", 21, 0x300, taken(4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    reset_hotkey_for_testing();
    FakeKeyGrab grab;
    Service<KeyGrab>::Scoped installed(&grab);
    choose("opt_shift_s");
    ASSERT_TRUE(register_hotkey());
    // Marked taken only after opt_shift_s (1, 0xA00) has registered, so only the new choice fails.
    grab.taken = {{row.key_code, row.modifiers}};
    EXPECT_FALSE(register_hotkey(hotkey_choice_for_id(row.id)));
    EXPECT_EQ(toast(), row.toast);
    // 2560 is 0xA00 in decimal. The sequence is: the old combination registers, is unregistered,
    // the new one fails, and the old one registers again.
    EXPECT_EQ(grab.calls, (std::vector<std::string>{"register 1 2560", "unregister",
                                                     "register " + std::to_string(row.key_code) + " " +
                                                         std::to_string(row.modifiers),
                                                     "register 1 2560"}));
    ASSERT_EQ(grab.active.size(), 1u);
    EXPECT_EQ(grab.active.begin()->second.key_code, 1u) << "the earlier shortcut is registered again";
    EXPECT_EQ(grab.active.begin()->second.modifiers, 0xA00u);
    EXPECT_EQ(hotkey_registration_count(), 1u);
    EXPECT_FALSE(hotkey_unavailable());
    EXPECT_EQ(settings_snapshot().hotkey, "opt_shift_s") << "registering stores nothing";
    EXPECT_EQ(grab.press(HotKeyId{kHotkeySignature, kHotkeyId}), kHotKeyHandled);
    auto requests = c.screenshots.take();
    EXPECT_FALSE(requests.empty()) << "the earlier shortcut still works";
    // The capture it started ends, for the next row.
    for (auto& r : requests) r.completion(solid_image(2, 2));
    p.dispatch.drain_main();
    close_overlay();
    hide_toast();
  }
}

// At launch nothing was registered before: a taken stored shortcut leaves
// none, until a free one is chosen.
TEST_F(Hotkey, ATakenShortcutWithNoneBeforeLeavesNoneUntilAFreeOneRegisters) {
  p.key_grab.taken = {{105, 0}};
  choose("f13");
  EXPECT_FALSE(hotkey_unavailable()) << "nothing is known before the first registration";
  EXPECT_FALSE(register_hotkey());
  EXPECT_EQ(toast(), "Shortcut F13 (Print Screen on PC keyboards) is taken by another app");
  EXPECT_TRUE(p.key_grab.active.empty());
  EXPECT_EQ(hotkey_registration_count(), 0u);
  EXPECT_TRUE(hotkey_unavailable());
  EXPECT_EQ(settings_snapshot().hotkey, "f13");
  // The press is still reported handled, but it requests no capture while nothing is registered.
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_FALSE(capture_requested());

  // Another taken one changes nothing.
  p.key_grab.taken.push_back({19, 0x1200});
  // ctrl_shift_2 is 19 and 0x1200 in the first test's table, which was just added to the taken
  // list.
  EXPECT_FALSE(register_hotkey(hotkey_choice_for_id("ctrl_shift_2")));
  EXPECT_TRUE(p.key_grab.active.empty());
  EXPECT_TRUE(hotkey_unavailable());

  // A free one works.
  EXPECT_TRUE(register_hotkey(hotkey_choice_for_id("opt_shift_s")));
  EXPECT_FALSE(hotkey_unavailable());
  EXPECT_EQ(p.key_grab.active.size(), 1u);
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_TRUE(capture_requested());
}

// When the shortcut registered before cannot be had back either (taken in
// the meantime), none is left, and that shows.
TEST_F(Hotkey, WhenTheEarlierShortcutCannotBeHadBackNoneIsLeft) {
  ASSERT_TRUE(register_hotkey());
  // Both the new choice and the combination just registered are taken, so the restore step fails
  // as well.
  p.key_grab.taken = {{105, 0}, {19, 0x300}};
  EXPECT_FALSE(register_hotkey(hotkey_choice_for_id("f13")));
  EXPECT_TRUE(p.key_grab.active.empty());
  EXPECT_EQ(hotkey_registration_count(), 0u);
  EXPECT_TRUE(hotkey_unavailable());
  EXPECT_EQ(toast(), "Shortcut F13 (Print Screen on PC keyboards) is taken by another app");
}

// The launch with a stored shortcut another program holds: one toast, no
// row checked and no key on "Capture Area", and the setting kept so that it
// works again once the other program lets go.
TEST_F(Hotkey, AtLaunchATakenStoredShortcutToastsOnceShowsNoneActiveAndStaysStored) {
  choose("ctrl_shift_2");
  save_settings(settings_snapshot());
  // The stored bytes are kept so the test can later show that the launch did not rewrite the
  // settings file.
  const std::string stored = testing::read_file(settings_path());
  p.key_grab.taken = {{19, 0x1200}};
  delegate.applicationDidFinishLaunching();
  // The warm-up request is taken here, so the later capture check sees only requests made by the
  // press.
  ASSERT_EQ(c.screenshots.take().size(), 1u);  // the warm-up
  EXPECT_EQ(toast(), "Shortcut " + std::string(hotkey_choice_at(1).label) + " is taken by another app");
  size_t toasts = 0;
  // Counts every panel made with the Toast role, so a second toast from the launch would show
  // here.
  for (const auto& panel : p.panels.made) toasts += panel->description.role == PanelRole::Toast;
  EXPECT_EQ(toasts, 1u);
  const MenuItem* shortcuts = testing::find_item(menu(), "Shortcut");
  ASSERT_TRUE(shortcuts && shortcuts->submenu);
  for (const MenuItem& row : shortcuts->submenu->items) EXPECT_EQ(row.state, 0) << row.title;
  EXPECT_EQ(menu().items.at(0).key_equivalent, "");
  EXPECT_TRUE(p.key_grab.active.empty());
  EXPECT_EQ(settings_snapshot().hotkey, "ctrl_shift_2");
  EXPECT_EQ(testing::read_file(settings_path()), stored);
  EXPECT_EQ(press(), kHotKeyHandled);
  EXPECT_FALSE(capture_requested());
}

// A foreign signature or a different id is still reported handled but starts nothing. A missing
// event parameter gives kHotKeyEventParameterNotFound. Only the last, matching press requests a
// capture.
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
  // The area capture made two screenshot requests; while they are incomplete, another press starts
  // nothing.
  press();  // images still pending
  EXPECT_FALSE(capture_requested());
  for (auto& r : requests) r.completion(solid_image(2, 2));
  p.dispatch.drain_main();
  ASSERT_TRUE(overlay_slot().has_value());
  EXPECT_EQ(overlay_slot().borrow("overlay")->intent, CaptureIntent::Area);
  press();  // overlay open
  EXPECT_FALSE(capture_requested());
}

// A scrolling capture is started and fed one 64×100 frame. While it runs, a Text capture from the
// menu requests nothing. The first press ends the session, puts one PNG on the pasteboard and
// shows the copied toast. Only the next press starts an area capture.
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
  EXPECT_EQ(toast(), kScrollCopiedMessage);

  press();
  EXPECT_TRUE(capture_requested()) << "the next press starts an area capture";
}

}  // namespace
}  // namespace kv
