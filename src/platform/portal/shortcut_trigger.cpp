/*
 * Builds the portal's text for a key with modifiers: the xkb name of the first keysym the key code
 * maps to, or Print for F13, after the modifier prefixes.
 */
#include "platform/portal/shortcut_trigger.h"

#include <xkbcommon/xkbcommon.h>

#include <vector>

#include "platform/events.h"
#include "platform/key_grab.h"
#include "platform/x11/key_codes.h"

namespace kv {

std::optional<std::string> portal_shortcut_trigger(uint32_t key_code, uint32_t modifiers) {
  std::string key;
  if (key_code == kKeyF13) {
    key = "Print";
  } else {
    const std::vector<uint32_t> keysyms = keysyms_for_key_code(static_cast<uint16_t>(key_code));
    char name[64];
    if (keysyms.empty() || xkb_keysym_get_name(keysyms.front(), name, sizeof name) <= 0) return std::nullopt;
    key = name;
  }
  std::string trigger;
  // Prefixes always come in this order, whatever bits are set: Control and Shift give
  // "CTRL+SHIFT+" before the key's name.
  if (modifiers & kKeyGrabControl) trigger += "CTRL+";
  if (modifiers & kKeyGrabOption) trigger += "ALT+";
  if (modifiers & kKeyGrabShift) trigger += "SHIFT+";
  if (modifiers & kKeyGrabCommand) trigger += "LOGO+";
  return trigger + key;
}

}  // namespace kv
