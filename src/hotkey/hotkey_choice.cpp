/*
 * Holds the fixed table of shortcut rows and answers lookups into it by row, by setting id, and by
 * a key event's code and modifier flags.
 */
#include "hotkey/hotkey_choice.h"

#include <array>

#include "base/fatal.h"

namespace kv {
namespace {

// Row 0 is the fallback for an unknown setting value, so reordering rows changes which shortcut an
// unrecognised setting gets.
constexpr std::array<HotkeyChoice, 5> kChoices{{
    {"cmd_shift_2", "Super+Shift+2", 19, kHotkeyCommand | kHotkeyShift},
    {"ctrl_shift_2", "Ctrl+Shift+2", 19, kHotkeyControl | kHotkeyShift},
    {"opt_shift_s", "Alt+Shift+S", 1, kHotkeyOption | kHotkeyShift},
    {"f13", "F13 (Print Screen on PC keyboards)", 105, 0},
    {"cmd_shift_4", "Super+Shift+4", 21, kHotkeyCommand | kHotkeyShift},
}};

}  // namespace

size_t hotkey_choice_count() { return kChoices.size(); }

const HotkeyChoice& hotkey_choice_at(size_t row) {
  if (row >= kChoices.size()) fatal("shortcut row out of range");
  return kChoices[row];
}

HotkeyChoice hotkey_choice_for_id(std::string_view id) {
  for (const auto& c : kChoices)
    if (c.id == id) return c;
  return kChoices[0];
}

std::string hotkey_taken_message(const HotkeyChoice& choice) {
  return "Shortcut " + std::string(choice.label) + " is taken by another app";
}

bool is_hotkey_press(const HotkeyChoice& choice, const KeyEvent& key) {
  if (key.key_code != choice.key_code) return false;
  const uint64_t flags = key.modifier_flags;
  uint32_t modifiers = 0;
  if (flags & kModifierShift) modifiers |= kHotkeyShift;
  if (flags & kModifierOption) modifiers |= kHotkeyOption;
  // Control wins over Command: flags of Control, Command and Shift give Control plus Shift, which
  // matches the ctrl_shift_2 row and not cmd_shift_2.
  if (flags & kModifierControl) {
    modifiers |= kHotkeyControl;
  } else if (flags & kModifierCommand) {
    modifiers |= kHotkeyCommand;
  }
  return modifiers == choice.modifiers;
}

}  // namespace kv
