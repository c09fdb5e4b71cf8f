// The five global shortcuts the user can choose from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/key_grab.h"

namespace kv {

// Modifier bits of a shortcut (the Carbon modifier mask), the bits the key
// grab takes.
inline constexpr uint32_t kHotkeyCommand = kKeyGrabCommand;
inline constexpr uint32_t kHotkeyShift = kKeyGrabShift;
inline constexpr uint32_t kHotkeyOption = kKeyGrabOption;
inline constexpr uint32_t kHotkeyControl = kKeyGrabControl;

// One row of the shortcut table. The texts point at static storage.
struct HotkeyChoice {
  std::string_view id;     // the value of the `hotkey` setting
  std::string_view label;  // menu title, and the name in the "taken" message
  uint32_t key_code;       // Carbon virtual key code: 1 S, 19 2, 21 4, 105 F13
  uint32_t modifiers;      // kHotkey* bits
};

// The rows in menu order; the row number is the Shortcut item's tag.
size_t hotkey_choice_count();
// Row `row`; a row outside the table is a fatal error.
const HotkeyChoice& hotkey_choice_at(size_t row);

// The row whose id equals `id` byte for byte; any other text, the empty
// text included, gives row 0 ("cmd_shift_2").
HotkeyChoice hotkey_choice_for_id(std::string_view id);

// The toast for a combination another program holds: "Shortcut {} is
// taken by another app" with the row's whole label.
std::string hotkey_taken_message(const HotkeyChoice& choice);

// Whether `key` is a press of `choice`'s combination: its key with exactly
// its modifiers. A key's Command flag without Control is the Super key (the
// Control key sets both), so Control and Super held together count as
// Control.
bool is_hotkey_press(const HotkeyChoice& choice, const KeyEvent& key);

}  // namespace kv
