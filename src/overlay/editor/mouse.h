// The mouse side of the overlay editor. Each handler takes the state (the
// caller holds the overlay slot exclusively), the index of the view's
// display and one event; it changes the state and returns the code for the
// dispatcher, which the caller passes on after releasing the slot. A
// display index outside the state's displays changes nothing and gives
// Nothing.
// The right button needs no handler: with the slot free and an overlay
// open, the view performs Close at once.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"
#include "platform/application.h"
#include "platform/events.h"

namespace kv {

// Popup swatches, toolbar buttons, the ruler, selection handles, drawing
// tools, moving, and finally a new selection, in that order.
OverlayAction overlay_mouse_down(OverlayState& state, uint64_t display, const MouseEvent& event);

// Extends a new selection (Shift for a square), a move, a resize or a mark.
OverlayAction overlay_mouse_dragged(OverlayState& state, uint64_t display, const MouseEvent& event);

// Ends the drag: a click or a selection under 3 pt picks the window under
// the pointer; selections snap to device pixels; a new selection finishes
// the capture at once unless the intent is area. The caller then updates
// the cursor (overlay_cursor_for) after releasing the slot.
OverlayAction overlay_mouse_up(OverlayState& state, uint64_t display, const MouseEvent& event);

// Pointer position and hovered toolbar button; always Redraw. Making the panel
// key and updating the cursor are the caller's.
OverlayAction overlay_mouse_moved(OverlayState& state, uint64_t display, const MouseEvent& event);

// Stroke width by 0.5 per notch with a drawing tool, with a "Size {}"
// notice. A |dy| below 1 or a dy that is not a number changes nothing and
// gives Nothing, so the caller may borrow the slot before or after that
// test.
OverlayAction overlay_scroll_wheel(OverlayState& state, uint64_t display, const ScrollEvent& event);

// The cursor for point p of display `display`'s view.
CursorKind overlay_cursor_for(const OverlayState& state, uint64_t display, Point p);

}  // namespace kv
