// The global shortcut: keeping the chosen combination registered, and what
// a press of it does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/key_grab.h"

namespace kv {

// The program's own hot-key signature, "Kstv", and the one hot-key id.
inline constexpr uint32_t kHotkeySignature = (uint32_t{'K'} << 24) | (uint32_t{'s'} << 16) |
                                              (uint32_t{'t'} << 8) | uint32_t{'v'};
inline constexpr uint32_t kHotkeyId = 1;

struct HotkeyChoice;

// Makes `choice` the one registered shortcut. When another program holds
// it, shows "Shortcut {} is taken by another app", registers again the
// shortcut that was registered before (if any) and answers false; with
// none left registered, hotkey_unavailable() is true. The first call also
// installs the press handler. Settings are neither read nor written. Main
// thread.
bool register_hotkey(const HotkeyChoice& choice);
// The same for the shortcut of the `hotkey` setting (at launch).
bool register_hotkey();

// The press handler: runs the action of the registration that the event
// names, when the event carries the program's own signature. Answers
// kHotKeyHandled, or kHotKeyEventParameterNotFound for an event without a
// hot-key id.
int on_hotkey_event(const HotKeyEvent& event);

// A press of the shortcut: finishes the scrolling capture in progress, or
// starts an area capture. Does nothing while a modal dialog is up.
void hotkey_action();

// For tests: the number of registrations held, and a fresh start (no
// registration, handler not installed, not unavailable). Registrations held
// are dropped without unregistering them.
size_t hotkey_registration_count();
void reset_hotkey_for_testing();

}  // namespace kv
