// The program's two typefaces, loaded from their files: Inter Bold for every
// text the overlay draws, and the Material Icons font for toolbar symbols.
// Sizes are in points, rounded to whole points (the overlay's draw_text
// scales the next whole size for a fraction); a point is one pixel of a
// QImage or of a painter's logical coordinates.
#pragma once

#include <QFont>

namespace kv {

// Loads both font files into the application's font database, once; later
// calls do nothing. Needs a QGuiApplication. A file that is missing leaves
// its family to the system's font matching.
void load_program_fonts();

// The bold interface font at `size` points, hinting off so that drawing is
// the same at every scale. Loads the fonts first if needed.
QFont bold_font(double size);

// The icon font (its glyphs are named by ligatures: drawing the text
// "push_pin" draws one symbol) at `size` points; the default font when the
// icon font could not be loaded.
QFont symbol_font(double size);
bool symbol_font_loaded();

}  // namespace kv
