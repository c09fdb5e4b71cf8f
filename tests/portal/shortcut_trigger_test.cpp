/*
 * Checks that portal_shortcut_trigger turns each hotkey choice's key code and modifiers into the
 * portal's trigger string, and gives none for a key without a name.
 */
#include "platform/portal/shortcut_trigger.h"

#include <gtest/gtest.h>

#include "hotkey/hotkey_choice.h"

namespace kv {
namespace {

TEST(PortalShortcutTrigger, EveryShortcutChoiceHasItsTrigger) {
  const std::map<std::string_view, std::string> expected{
      {"cmd_shift_2", "SHIFT+LOGO+2"}, {"ctrl_shift_2", "CTRL+SHIFT+2"}, {"opt_shift_s", "ALT+SHIFT+s"},
      {"f13", "Print"},                {"cmd_shift_4", "SHIFT+LOGO+4"},
  };
  // Equal sizes mean every choice is checked and expected.at finds each id.
  ASSERT_EQ(hotkey_choice_count(), expected.size());
  for (size_t row = 0; row < hotkey_choice_count(); ++row) {
    const HotkeyChoice& c = hotkey_choice_at(row);
    EXPECT_EQ(portal_shortcut_trigger(c.key_code, c.modifiers), expected.at(c.id)) << c.id;
  }
}

TEST(PortalShortcutTrigger, AKeyWithoutANameHasNone) {
  EXPECT_EQ(portal_shortcut_trigger(0xfff, kKeyGrabShift), std::nullopt);
}

}  // namespace
}  // namespace kv
