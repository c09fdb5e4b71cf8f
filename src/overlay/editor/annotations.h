// Marks on the selection: starting, extending and keeping a dragged mark,
// the text entry's commit, undo and redo, and step numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// A press with drawing tool `state.tool` (1 to 9) at p, a selection being
// present: commits an open text entry, then starts a dragged mark, a text
// entry or places a numbered step, at p clamped into the selection.
// Picks `tool` from the toolbar or a key: an open text entry is committed
// and the colour popup closed; choosing the current tool again puts it
// down; a drawing tool needs a selection. Always Redraw.
OverlayAction choose_tool(OverlayState& state, Tool tool);

void start_mark(OverlayState& state, Point p);

// A drag while a mark is being drawn, with p as the event gave it.
void extend_mark(OverlayState& state, Point p, bool shift);

// The release of a dragged mark: kept when large enough, else dropped.
void release_mark(OverlayState& state);

// The Text mark the text entry would become: its text at `text_origin`, in
// the current colour and width; none without an entry or when it is blank.
std::optional<Annotation> text_entry_mark(const OverlayState& state);

// Ends the text entry: a text that is not blank becomes a Text mark.
void commit_text_entry(OverlayState& state);

// Discards an open text entry (even an empty one); otherwise moves the last
// mark to the redo list.
void undo_annotation(OverlayState& state);

// Moves the last undone mark back; the text entry is left alone.
void redo_annotation(OverlayState& state);

// 1 + the largest step number among the marks (1 when there is none).
uint32_t next_step_number(const std::vector<Annotation>& annotations);

// Whether a dragged mark is too small to keep.
bool mark_too_small(const Annotation& mark);

// Adds a new mark by a new action, which empties the redo list.
void add_annotation(OverlayState& state, Annotation mark);

}  // namespace kv
