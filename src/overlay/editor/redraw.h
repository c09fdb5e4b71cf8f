// Asking every overlay view to draw again.
#pragma once

namespace kv {

struct OverlayState;

// Asks each view of the open overlay to redraw what changed since its last
// frame (all of it when that is not known, or when the views' text sizes
// are not installed); nothing without an overlay. Takes the overlay slot
// itself, so callers must not hold it.
void redraw_overlay_views();

// Notes what each view shows now (when the views' text sizes are
// installed), so that the next redraw repaints only what changes. For a
// state whose views are about to draw themselves whole.
void note_views_shown(OverlayState& state);

}  // namespace kv
