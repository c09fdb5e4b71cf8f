// A global shortcut as the desktop's portal takes it: the XDG shortcuts
// form, modifiers CTRL, ALT, SHIFT and LOGO and the key's xkb name joined by
// "+" ("LOGO+SHIFT+2").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// The trigger of `key_code` (the key grab's codes) with `modifiers`
// (kKeyGrab* bits); none for a key without a name here. F13 is offered as
// Print, the key PC keyboards have in its place.
std::optional<std::string> portal_shortcut_trigger(uint32_t key_code, uint32_t modifiers);

}  // namespace kv
