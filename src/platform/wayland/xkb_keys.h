// Keys of a Wayland keyboard, read through xkbcommon with the compositor's
// keymap, as the program's key records: the same codes, characters and
// modifier bits as keys reaching a view on X11.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/events.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace kv {

class XkbKeys {
 public:
  XkbKeys();
  ~XkbKeys();
  XkbKeys(const XkbKeys&) = delete;
  XkbKeys& operator=(const XkbKeys&) = delete;

  // A new keymap in the text form a compositor sends (wl_keyboard.keymap),
  // replacing the last one. False when it cannot be read: keys then give
  // nothing until the next one.
  bool set_keymap(std::string_view text);
  // A keymap from rule names ("us", "de"), as a keyboard of that layout
  // would have; for tests.
  bool set_keymap_from_names(const char* layout, const char* variant = nullptr);
  bool has_keymap() const { return state_ != nullptr; }
  // The modifiers as the compositor reports them (wl_keyboard.modifiers).
  void set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

  // A press of `key` (a Linux input key code, as wl_keyboard.key gives it)
  // with the modifiers held now; none for a modifier or lock key pressed on
  // its own, and without a keymap.
  std::optional<KeyEvent> press(uint32_t key, bool is_repeat = false) const;
  // Whether holding `key` repeats it.
  bool repeats(uint32_t key) const;
  // Shift, Control (with Command), Super (Command) and Alt (Option) held now.
  uint64_t modifier_flags() const;

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace kv
