// Where the overlay's pills, labels and instruments go in a view: the
// placement rules that the drawing and the repaint areas share. Plain
// arithmetic in view points; text sizes come from the caller.
#pragma once

#include <string>
#include <string_view>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// The loupe's side and how far below it its coordinates stand.
constexpr double kLoupeSide = 120;
constexpr double kLoupeLabelGap = 6;
// How far the highlight's glow reaches beyond the window's outline: three
// deviations of the wider shadow (blur 48), and up to one of its pixels of
// 4 points when drawn from one image.
constexpr double kHighlightGlowReach = 3 * 48.0 / 2 + 4;

// The pill of a label whose text measures `text_size`, wanted at (x, y):
// the text with 8 points around it left and right and 4 above and below,
// no larger than `bounds` less 4 points on each side, and moved inside it.
Rect label_pill_rect(Size text_size, Rect bounds, double x, double y);

// "{w} × {h}": a size in points at `scale`, in whole device pixels.
std::string pixel_size_text(double width, double height, double scale);

// The hint for the tool and the capture's intent; a click picks a window
// only where the window system tells them (`windows_listed`).
std::string_view hint_text(Tool tool, CaptureIntent intent, bool windows_listed = true);

// Where the hint pill is wanted: centred, its bottom 40 points above the
// view's bottom edge.
Point hint_origin(Size text, Rect bounds);

// Where the notice pill is wanted: centred, 80 points from the top.
Point notice_origin(Size text, Rect bounds);

// Where the loupe goes for the pointer at `mouse`: beside it, or flipped to
// its left or above it near the right and bottom edges.
Point loupe_origin(Point mouse, Rect bounds);

// Where the selection's size label is wanted: above its top-left corner,
// or inside it when there is no room above.
Point size_label_origin(Rect selection, Rect bounds);

// Where a toolbar button's tooltip pill is wanted: left of a column button
// (right of it when there is no room), below a row button (above it near
// the bottom edge).
Point tooltip_origin(Rect button, bool in_column, Size text, Rect bounds);

// The window label of a highlight at `rect`: the owner's icon (when there
// is one), title and size text in one pill above the window, or inside its
// top edge near the top of the view.
Rect window_label_rect(Rect rect, Size title, Size size_text, bool icon, Rect bounds);

}  // namespace kv
