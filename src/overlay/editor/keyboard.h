// The overlay's key commands: typing into the text entry, Escape backing
// out step by step, Command combinations, arrows, tool letters and colour
// digits. Called with the overlay slot held exclusively.
#pragma once

#include <cstdint>

#include "overlay/editor/overlay_state.h"
#include "platform/events.h"

namespace kv {

// One key press turned into a code; NotHandled for a key the overlay
// does not use, which the caller never passes to the dispatcher. The
// global shortcut of the settings is such a key.
OverlayAction handle_overlay_key(OverlayState& state, const KeyEvent& key);

// keyDown: the whole key handling. The caller passes every code other than
// NotHandled to the dispatcher.
OverlayAction overlay_key_down(OverlayState& state, uint64_t display, const KeyEvent& key);

// performKeyEquivalent: keys without the Command modifier give NotHandled and
// change nothing (the same key then reaches overlay_key_down); Command keys
// are handled as by overlay_key_down. The caller answers "handled" exactly
// when the code is not NotHandled.
OverlayAction overlay_perform_key_equivalent(OverlayState& state, uint64_t display, const KeyEvent& key);

}  // namespace kv
