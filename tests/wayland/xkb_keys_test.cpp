/*
 * Tests XkbKeys, which turns a Linux key code under a keymap and a modifier state into a KeyEvent:
 * its code, the characters typed with and without modifiers, modifier flags and a repeat mark. A
 * keymap comes from rule names (set_keymap_from_names) or from keymap text (set_keymap). A keymap
 * must be set before press gives anything. set_modifiers then holds until the next call, so each
 * press is read under the state set last.
 */
#include "platform/wayland/xkb_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace kv {
namespace {

// Modifier masks of the keymaps xkbcommon builds from rule names: Shift,
// Lock, Control, Mod1 (Alt), Mod2 (Num Lock), Mod4 (Super).
constexpr uint32_t kShift = 1 << 0, kCaps = 1 << 1, kControl = 1 << 2, kAlt = 1 << 3, kNumLock = 1 << 4,
                   kSuper = 1 << 6;

TEST(XkbKeys, KeysBecomeTheRecordsViewsGetOnX11) {
  XkbKeys keys;
  ASSERT_TRUE(keys.set_keymap_from_names("us"));
  struct Case {
    const char* what;
    uint32_t mods, key;
    uint16_t code;
    const char* characters;
    const char* own;
    uint64_t flags;
  } cases[] = {
      {"a", 0, KEY_A, 0, "a", "a", 0},
      {"Shift+A", kShift, KEY_A, 0, "A", "a", kModifierShift},
      {"Ctrl+A: a command, and a control character as Qt types it", kControl, KEY_A, 0, "\x01", "a",
       kModifierControl | kModifierCommand},
      {"Ctrl+Shift+S", kControl | kShift, KEY_S, 1, "\x13", "s", kModifierControl | kModifierCommand | kModifierShift},
      {"Super+C", kSuper, KEY_C, 8, "c", "c", kModifierCommand},
      {"Alt+x", kAlt, KEY_X, 7, "x", "x", kModifierOption},
      {"Shift+2 is the 2 key typing @", kShift, KEY_2, 19, "@", "@", kModifierShift},
      {"Caps Lock and Num Lock change no modifier bit", kCaps | kNumLock, KEY_B, 11, "B", "b", 0},
      {"Return", 0, KEY_ENTER, kKeyReturn, "\r", "", 0},
      {"keypad Enter", 0, KEY_KPENTER, kKeyKeypadEnter, "\r", "", 0},
      {"Escape", 0, KEY_ESC, kKeyEscape, "\x1b", "", 0},
      {"Backspace", 0, KEY_BACKSPACE, kKeyBackspace, "\b", "", 0},
      {"Shift+Left", kShift, KEY_LEFT, kKeyLeft, "", "", kModifierShift},
      {"Up", 0, KEY_UP, kKeyUp, "", "", 0},
      {"Print stands for F13", 0, KEY_SYSRQ, kKeyF13, "", "", 0},
      {"[ has no code", 0, KEY_LEFTBRACE, kKeyOther, "[", "[", 0},
  };
  for (const Case& c : cases) {
    // Caps Lock and Num Lock go into the third argument and every other bit into the first; for
    // the Caps and Num Lock case (mods 2|16 = 18) the first gets 0 and the third 18.
    keys.set_modifiers(c.mods & ~(kCaps | kNumLock), 0, c.mods & (kCaps | kNumLock), 0);
    const std::optional<KeyEvent> k = keys.press(c.key);
    ASSERT_TRUE(k) << c.what;
    EXPECT_EQ(k->key_code, c.code) << c.what;
    EXPECT_EQ(k->characters, c.characters) << c.what;
    EXPECT_EQ(k->characters_ignoring_modifiers, c.own) << c.what;
    EXPECT_EQ(k->modifier_flags, c.flags) << c.what;
    EXPECT_FALSE(k->is_repeat) << c.what;
  }
  // The second argument marks the press as a repeat; the modifiers are still those of the last
  // case, none.
  EXPECT_TRUE(keys.press(KEY_A, true)->is_repeat);
}

TEST(XkbKeys, ModifierKeysAloneAreNoPressAndRepeatFollowsTheKeymap) {
  XkbKeys keys;
  // With no keymap set, press has nothing to translate and gives nullopt.
  EXPECT_FALSE(keys.press(KEY_A)) << "no keymap yet";
  ASSERT_TRUE(keys.set_keymap_from_names("us"));
  for (uint32_t key : {KEY_LEFTSHIFT, KEY_RIGHTCTRL, KEY_LEFTMETA, KEY_LEFTALT, KEY_CAPSLOCK, KEY_NUMLOCK})
    EXPECT_FALSE(keys.press(key)) << key;
  // The answer comes from the keymap: Left repeats, Left Shift does not.
  EXPECT_TRUE(keys.repeats(KEY_LEFT));
  EXPECT_FALSE(keys.repeats(KEY_LEFTSHIFT));
}

TEST(XkbKeys, CodesFollowTheKeysymsOfTheLayoutInUse) {
  XkbKeys keys;
  // A German keyboard has Z where a US one has Y: the key typing "z" is Z,
  // as on X11.
  ASSERT_TRUE(keys.set_keymap_from_names("de"));
  // The German layout puts z on KEY_Y, so the code follows the typed character, not the key's
  // place on the board.
  EXPECT_EQ(keys.press(KEY_Y)->key_code, 6);
  EXPECT_EQ(keys.press(KEY_Y)->characters, "z");
  // A French keyboard types "é" unshifted on the 2 key: still the 2 key.
  ASSERT_TRUE(keys.set_keymap_from_names("fr"));
  const std::optional<KeyEvent> two = keys.press(KEY_2);
  // 19 is also what the US table gives for the 2 key, so the code does not change with what the
  // key types.
  EXPECT_EQ(two->key_code, 19);
  EXPECT_EQ(two->characters, "\xc3\xa9");
  EXPECT_EQ(two->characters_ignoring_modifiers, "\xc3\xa9");
}

TEST(XkbKeys, AKeymapFromTheCompositorIsReadAndABrokenOneGivesNothing) {
  XkbKeys source;
  ASSERT_TRUE(source.set_keymap_from_names("us"));
  XkbKeys keys;
  // Text that does not parse is refused, and the object stays without a keymap, so the next press
  // gives nothing.
  EXPECT_FALSE(keys.set_keymap("xkb_keymap { this is not a keymap"));
  EXPECT_FALSE(keys.press(KEY_A));
  // What a compositor sends: the text form, ending in a NUL.
  std::string text = "xkb_keymap {\n"
                     "xkb_keycodes { <AC01> = 38; <LFSH> = 50; };\n"
                     "xkb_types { include \"complete\" };\n"
                     "xkb_compat { include \"complete\" };\n"
                     "xkb_symbols { key <AC01> { [ a, A ] }; key <LFSH> { [ Shift_L ] }; modifier_map Shift { <LFSH> }; };\n"
                     "};\n";
  // The keymap text is passed with its NUL, and set_keymap must accept it.
  text.push_back('\0');
  ASSERT_TRUE(keys.set_keymap(text));
  keys.set_modifiers(kShift, 0, 0, 0);
  // An XKB keycode is the evdev code plus 8: KEY_A (30) becomes 38, which is <AC01>. Under Shift
  // it types A.
  EXPECT_EQ(keys.press(KEY_A)->characters, "A");
  // The code is 0, the same as the US "a" case, because the key still types the letter a.
  EXPECT_EQ(keys.press(KEY_A)->key_code, 0);
}

}  // namespace
}  // namespace kv
