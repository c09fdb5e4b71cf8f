// The program's key codes (events.h) of X keys, told by their keysyms: the
// letters, the digits, and F13, which the Print key and XF86Tools (where
// keymaps put F13's keycode) stand for.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// The code of a keysym (either case of a letter); kKeyOther for any other.
uint16_t key_code_for_keysym(uint32_t keysym);

// The code of a key that carries `keysyms` (its levels and groups, in the
// keyboard mapping's order): the code of the first that has one, so the key
// that types "2" unshifted and "@" shifted is the 2 key, as is the one that
// types "2" only shifted. kKeyOther when none has a code.
uint16_t key_code_for_keysyms(std::span<const uint32_t> keysyms);

// The keysyms whose keys have `key_code` (lower-case letters); none for a
// code without keysyms here.
std::vector<uint32_t> keysyms_for_key_code(uint16_t key_code);

}  // namespace kv
