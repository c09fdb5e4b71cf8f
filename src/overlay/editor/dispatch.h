// What happens after an overlay handler: the OverlayAction dispatcher and
// closing the overlay.
#pragma once

#include "overlay/editor/overlay_state.h"

namespace kv {

// Carries out `code`: Nothing and NotHandled do nothing; Redraw refreshes
// the window highlight and redraws every view; Close closes the overlay;
// Copy, SaveWithPanel, SaveToFolder, Pin, RecognizeText and
// ScrollingCapture finish the selection (finish_selection). Must be called
// with the overlay slot released.
void perform_overlay_action(OverlayAction code);

// Ends the open overlay: its panels go, and the colour and stroke width in
// use are written to the settings. Nothing without an overlay.
void close_overlay();

}  // namespace kv
