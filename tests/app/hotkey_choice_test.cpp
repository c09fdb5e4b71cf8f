/*
 * Checks the table of shortcut rows: its five rows in order with their ids, key codes and modifier
 * masks, that each label names the keys its row grabs, that lookup by id falls back to the first
 * row on any inexact match, that a key press matches a row only with exactly that row's modifiers,
 * and that reading a row past the table ends the process.
 */
#include <gtest/gtest.h>

#include <string>

#include "hotkey/hotkey_choice.h"

namespace kv {
namespace {

// The keys a row grabs as this desktop writes them, modifiers first in the
// order Qt and the desktops use: "Super+Shift+2".
std::string keys_named(uint32_t key_code, uint32_t modifiers) {
  // Modifier names are appended in one fixed order whatever the bit positions, and bits outside
  // these four are ignored, so the expected text depends only on which of the four flags are set.
  std::string out;
  if (modifiers & kHotkeyCommand) out += "Super+";
  if (modifiers & kHotkeyControl) out += "Ctrl+";
  if (modifiers & kHotkeyOption) out += "Alt+";
  if (modifiers & kHotkeyShift) out += "Shift+";
  // Only the key codes of the table's rows have names; any other code yields "?", which no real
  // label starts with, so an unexpected key code fails the label check below.
  switch (key_code) {
    case 1: return out + "S";
    case 19: return out + "2";
    case 21: return out + "4";
    case 105: return out + "F13";
    default: return out + "?";
  }
}

TEST(HotkeyChoice, TheFiveRows) {
  struct Row {
    std::string_view id;
    uint32_t key_code, modifiers;
  } rows[] = {
      {"cmd_shift_2", 19, 0x300},
      {"ctrl_shift_2", 19, 0x1200},
      {"opt_shift_s", 1, 0xA00},
      {"f13", 105, 0},
      {"cmd_shift_4", 21, 0x300},
  };
  // ASSERT rather than EXPECT: with a shorter table the loop would call hotkey_choice_at past its
  // end, which the death test shows is fatal.
  ASSERT_EQ(hotkey_choice_count(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].id);
    const HotkeyChoice& c = hotkey_choice_at(i);
    EXPECT_EQ(c.id, rows[i].id);
    EXPECT_EQ(c.key_code, rows[i].key_code);
    EXPECT_EQ(c.modifiers, rows[i].modifiers);
    // The label names exactly the keys the row grabs, perhaps with a note
    // after them.
    const std::string keys = keys_named(c.key_code, c.modifiers);
    // The note must begin with " (" right after the keys, so for keys "F13" a label "F13 (…)"
    // passes while "F134" fails.
    EXPECT_TRUE(c.label == keys || c.label.starts_with(keys + " (")) << c.label << " for " << keys;
  }
}

// Ids are compared as whole byte strings; every case that is not an exact id, whatever its
// nearness, must fall back to row 0, "cmd_shift_2".
TEST(HotkeyChoice, ForIdMatchesBytesExactly) {
  struct Case {
    std::string id;
    std::string_view row_id;
  } cases[] = {
      {"cmd_shift_2", "cmd_shift_2"},
      {"ctrl_shift_2", "ctrl_shift_2"},
      {"opt_shift_s", "opt_shift_s"},
      {"f13", "f13"},
      {"cmd_shift_4", "cmd_shift_4"},
      {"", "cmd_shift_2"},
      {"F13", "cmd_shift_2"},
      {"f13 ", "cmd_shift_2"},
      {"cmd_shift", "cmd_shift_2"},
      {std::string("f13\0", 4), "cmd_shift_2"},
      {std::string(hotkey_choice_at(2).label), "cmd_shift_2"},  // a label is no id
  };
  // The embedded-NUL case is a std::string of size 4, so it only falls back if the lookup compares
  // lengths and not just up to the first NUL.
  for (const auto& c : cases) {
    EXPECT_EQ(hotkey_choice_for_id(c.id).id, c.row_id) << "[" << c.id << "]";
  }
}

// Key presses as the overlay receives them: Super sets Command, Control sets
// Control and Command.
TEST(HotkeyChoice, APressMatchesItsKeyWithExactlyItsModifiers) {
  // kCtrl already includes the Command bit, so the "Ctrl+Super+Shift+2" case has the same flags as
  // "Ctrl+Shift+2"; a press with Control must match the Control row and not the Command row even
  // though both bits are set.
  constexpr uint64_t kShift = kModifierShift, kAlt = kModifierOption, kSuper = kModifierCommand,
                     kCtrl = kModifierControl | kModifierCommand;
  struct Case {
    const char* name;
    std::string_view row;
    uint16_t key_code;
    uint64_t flags;
    bool match;
  } cases[] = {
      {"Super+Shift+2", "cmd_shift_2", 19, kSuper | kShift, true},
      {"Ctrl+Shift+2", "ctrl_shift_2", 19, kCtrl | kShift, true},
      {"Alt+Shift+S", "opt_shift_s", 1, kAlt | kShift, true},
      {"F13", "f13", kKeyF13, 0, true},
      {"Super+Shift+4", "cmd_shift_4", 21, kSuper | kShift, true},
      {"Super+2 without Shift", "cmd_shift_2", 19, kSuper, false},
      {"Super+Shift+Alt+2", "cmd_shift_2", 19, kSuper | kShift | kAlt, false},
      {"Ctrl+Shift+2 is not the Super row", "cmd_shift_2", 19, kCtrl | kShift, false},
      {"Super+Shift+2 is not the Control row", "ctrl_shift_2", 19, kSuper | kShift, false},
      {"Ctrl+Super+Shift+2 counts as Control", "ctrl_shift_2", 19, kCtrl | kSuper | kShift, true},
      {"Shift+3", "cmd_shift_2", 20, kSuper | kShift, false},
      {"Alt+S", "opt_shift_s", 1, kAlt, false},
      {"plain S", "opt_shift_s", 1, 0, false},
      {"Shift+F13", "f13", kKeyF13, kShift, false},
      {"Super+Shift+4 is not the 2 row", "cmd_shift_2", 21, kSuper | kShift, false},
      {"a key without a code", "f13", kKeyOther, 0, false},
  };
  // Each case finds its row by id, so a misspelled row id would quietly test row 0 instead.
  for (const Case& c : cases) {
    KeyEvent key;
    key.key_code = c.key_code;
    key.modifier_flags = c.flags;
    EXPECT_EQ(is_hotkey_press(hotkey_choice_for_id(c.row), key), c.match) << c.name;
  }
}

// Index 5 is one past the last of the five rows; the death message must contain the quoted text.
TEST(HotkeyChoiceDeathTest, RowOutsideTheTableIsFatal) {
  EXPECT_DEATH((void)hotkey_choice_at(5), "shortcut row out of range");
}

}  // namespace
}  // namespace kv
