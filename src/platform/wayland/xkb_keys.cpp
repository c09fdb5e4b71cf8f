/*
 * Turns Wayland key codes into the program's key events through an xkbcommon context, keymap and
 * state. A keymap comes from the compositor's text or from rule names. Either one replaces the
 * previous keymap and state, and without a state every query gives nothing. set_modifiers feeds
 * the compositor's masks into the state. press then reads from that state the keysym, the key
 * code, the modifier flags and the typed text. Linux codes are shifted by the xkb offset before
 * each lookup.
 */
#include "platform/wayland/xkb_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <string>
#include <vector>

#include "platform/x11/key_codes.h"

namespace kv {
namespace {

// Linux input key codes are xkb key codes less 8.
constexpr uint32_t kXkbOffset = 8;

// Only Return, keypad Enter, Backspace, Escape and the arrows (keypad arrows too) map here.
// kKeyOther sends press on to search the key's other levels.
uint16_t own_code(xkb_keysym_t sym) {
  switch (sym) {
    case XKB_KEY_Return: return kKeyReturn;
    case XKB_KEY_KP_Enter: return kKeyKeypadEnter;
    case XKB_KEY_BackSpace: return kKeyBackspace;
    case XKB_KEY_Escape: return kKeyEscape;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return kKeyLeft;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return kKeyRight;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return kKeyDown;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return kKeyUp;
    default: return kKeyOther;
  }
}

// press gives nothing for these keysyms, so pressing Shift or Caps Lock alone sends no key event.
bool is_modifier_or_lock(xkb_keysym_t sym) {
  switch (sym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
    case XKB_KEY_Hyper_L:
    case XKB_KEY_Hyper_R:
    case XKB_KEY_Caps_Lock:
    case XKB_KEY_Shift_Lock:
    case XKB_KEY_Num_Lock:
    case XKB_KEY_Scroll_Lock:
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_ISO_Level5_Shift:
    case XKB_KEY_Mode_switch:
    case XKB_KEY_ISO_Next_Group:
    case XKB_KEY_ISO_Prev_Group:
      return true;
    default:
      return false;
  }
}

std::string utf8_of(xkb_keysym_t sym) {
  char buf[16];
  // The count includes the terminating NUL: "a" gives 2 and keeps one byte, while 0 (no character)
  // or -1 (buffer too small) give an empty string.
  const int n = xkb_keysym_to_utf8(sym, buf, sizeof buf);
  return n > 1 ? std::string(buf, static_cast<size_t>(n - 1)) : std::string();
}

}  // namespace

// The context may fail to be made; both keymap setters then return false and the object stays
// without a keymap.
XkbKeys::XkbKeys() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

XkbKeys::~XkbKeys() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

bool XkbKeys::set_keymap(std::string_view text) {
  // The old state and keymap are dropped before parsing, so a failed parse leaves no stale keymap
  // behind and has_keymap turns false.
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
  if (!context_) return false;
  // The compositor's text may end in a NUL; the parser wants none.
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  keymap_ = xkb_keymap_new_from_buffer(context_, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_) state_ = xkb_state_new(keymap_);
  return state_ != nullptr;
}

bool XkbKeys::set_keymap_from_names(const char* layout, const char* variant) {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
  if (!context_) return false;
  xkb_rule_names names{};
  names.layout = layout;
  names.variant = variant;
  keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_) state_ = xkb_state_new(keymap_);
  return state_ != nullptr;
}

void XkbKeys::set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  // The group goes in as the locked layout, with no depressed or latched layout, so the state's
  // effective layout is that group.
  if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

uint64_t XkbKeys::modifier_flags() const {
  if (!state_) return 0;
  auto on = [&](const char* name) { return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0; };
  uint64_t f = 0;
  if (on(XKB_MOD_NAME_SHIFT)) f |= kModifierShift;
  // Control sets both Control and Command, and Super sets Command, so Control with Super gives
  // Control plus Command.
  if (on(XKB_MOD_NAME_CTRL)) f |= kModifierControl | kModifierCommand;
  if (on(XKB_MOD_NAME_LOGO)) f |= kModifierCommand;
  if (on(XKB_MOD_NAME_ALT)) f |= kModifierOption;
  return f;
}

std::optional<KeyEvent> XkbKeys::press(uint32_t key, bool is_repeat) const {
  if (!state_) return std::nullopt;
  // Linux KEY_A (30) becomes xkb key code 38.
  const xkb_keycode_t code = key + kXkbOffset;
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
  if (sym == XKB_KEY_NoSymbol || is_modifier_or_lock(sym)) return std::nullopt;

  KeyEvent k;
  k.key_code = own_code(sym);
  if (k.key_code == kKeyOther) {
    // Letters, digits and F13 by any keysym of the key in the layout in
    // use, level by level: the key that types "2" and "@" is the 2 key.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, code);
    std::vector<uint32_t> syms;
    // Only the key's levels in the layout active now are walked. On a US 2 key, level 0 gives "2"
    // (code 19), and key_code_for_keysyms stops at the first keysym that has a code.
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, code, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* level_syms = nullptr;
      const int n = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, level, &level_syms);
      for (int i = 0; i < n; ++i) syms.push_back(level_syms[i]);
    }
    k.key_code = key_code_for_keysyms(syms);
  }
  k.modifier_flags = modifier_flags();
  // What the key types with the modifiers held (Control makes control
  // characters, as on X11).
  const int n = xkb_state_key_get_utf8(state_, code, nullptr, 0);
  if (n > 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    xkb_state_key_get_utf8(state_, code, text.data(), text.size());
    text.resize(static_cast<size_t>(n));
    k.characters = std::move(text);
  }
  // The key's own character, shifted as it is but lower case.
  const std::string own = utf8_of(xkb_keysym_to_lower(sym));
  // Control characters and DEL are left out: Escape's keysym converts to 0x1b, so
  // characters_ignoring_modifiers stays empty.
  if (!own.empty() && static_cast<unsigned char>(own[0]) >= 0x20 && own[0] != 0x7f) k.characters_ignoring_modifiers = own;
  k.is_repeat = is_repeat;
  return k;
}

// The same offset as press applies; without a keymap no key repeats.
bool XkbKeys::repeats(uint32_t key) const { return keymap_ && xkb_keymap_key_repeats(keymap_, key + kXkbOffset); }

}  // namespace kv
