// Whether the stored shortcut works: false once registering it failed
// (another program holds the combination) and no shortcut is registered.
// The status menu reads it to show that no shortcut is active.
#pragma once

namespace kv {

// True when no shortcut is registered because the last one asked for was
// taken; false before any registration and while a shortcut is registered.
bool hotkey_unavailable();
void set_hotkey_unavailable(bool unavailable);

}  // namespace kv
