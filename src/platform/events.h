// Input records handed from the window system to the program's views.
// Modifier bits and key codes follow one convention across the program:
//   Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000
// (the Command bit is set for the Control and the Super keys, which carry
// the command shortcuts on this platform; the Control bit for Control too).
#pragma once

#include <cstdint>
#include <string>

#include "base/geometry.h"

namespace kv {

constexpr uint64_t kModifierShift = 0x20000;
constexpr uint64_t kModifierControl = 0x40000;
constexpr uint64_t kModifierOption = 0x80000;
constexpr uint64_t kModifierCommand = 0x100000;

// Key codes of the keys the program tells apart by code.
constexpr uint16_t kKeyReturn = 36;
constexpr uint16_t kKeyBackspace = 51;
constexpr uint16_t kKeyEscape = 53;
constexpr uint16_t kKeyKeypadEnter = 76;
constexpr uint16_t kKeyLeft = 123;
constexpr uint16_t kKeyRight = 124;
constexpr uint16_t kKeyDown = 125;
constexpr uint16_t kKeyUp = 126;
constexpr uint16_t kKeyF13 = 105;  // also Print Screen on PC keyboards
// Letters and digits have codes too (by their place on a US keyboard: S is
// 1, 2 is 19, 4 is 21); the keyboard commands go by their characters.
constexpr uint16_t kKeyOther = 0xFFFF;  // any key without a code of its own

struct MouseEvent {
  Point location;  // view coordinates: points, origin top-left, y downward
  uint64_t modifier_flags = 0;
  // Where the pointer was when the event happened, in screen coordinates
  // (points, origin bottom-left, y upward).
  Point screen_location;
  // 2 for the second press of a double click, 1 otherwise.
  int click_count = 1;
};

struct KeyEvent {
  uint16_t key_code = kKeyOther;
  std::string characters;                      // the text the key types
  std::string characters_ignoring_modifiers;   // the key's own character, lower case
  uint64_t modifier_flags = 0;
  bool is_repeat = false;
};

struct ScrollEvent {
  Point location;
  // Positive when the content moves down (wheel rolled away from the user).
  // For views that take whole notches (the usual): one notch, 1 or -1; the
  // fine steps of high-resolution wheels and touchpads are summed into
  // notches first (see wheel_notches.h). For views that take every step:
  // the step as the device sent it, in pixels when
  // `has_precise_scrolling_deltas` (touchpads), else in notches of a wheel
  // that scrolls by lines (fractions from high-resolution wheels).
  double scrolling_delta_y = 0;
  uint64_t modifier_flags = 0;
  bool has_precise_scrolling_deltas = false;
};

// A pinch on a touchpad.
struct MagnifyEvent {
  Point location;
  // How much larger the pinch asks the content to become since the last
  // event: 0.1 is 10 % larger, -0.1 10 % smaller.
  double magnification = 0;
  uint64_t modifier_flags = 0;
};

}  // namespace kv
