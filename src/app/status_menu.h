// The status item's menu, built anew from the settings and the state of the
// system each time something it shows may have changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/menu.h"
#include "update/updater_slot.h"

namespace kv {

// The Shortcut submenu where the desktop's keyboard settings choose the key
// (a Wayland session: no program may grab keys): these two lines, disabled.
inline constexpr const char* kDesktopShortcutTitle = "Set in your desktop\u2019s keyboard settings";
inline constexpr const char* kDesktopShortcutCommandTitle = "Command: kestrovin --capture";

// A menu item; `target` is set only when there is an action.
MenuItem make_menu_item(MenuTarget* target, std::string_view title, std::string_view action,
                        std::string_view key_equivalent);

// The key equivalent that shows a shortcut's key code in a menu: "s", "2",
// "4", U+F710 for F13, empty for any other code.
std::string menu_key_equivalent(uint32_t key_code);
// A shortcut's modifier bits (kHotkey*) as menu modifier flags: Command
// 0x100000, Shift 0x20000, Option 0x80000, Control 0x40000.
uint64_t menu_modifier_mask(uint32_t hotkey_modifiers);

// The whole status menu, every action aimed at `target`. Reads a settings
// snapshot, HOME, whether the stored shortcut works (no shortcut row on and
// no key on "Capture Area" when another program holds it), the login item
// status (0 without a service), screen access (granted without a service)
// and whether an updater exists.
std::shared_ptr<Menu> make_status_menu(MenuTarget* target, bool has_updater = updater_loaded());

}  // namespace kv
