// Cutting a tall page into bands whose layouts can be found apart, on
// several cores: only through rows that no text crosses.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/page/gray_page.h"

namespace kv {

// Whether each row of the page is clear of text: every strong step between
// two neighbouring pixels in it belongs to a vertical rule, a step in the
// same place in every row `reach` rows up and down (a panel's border, a
// column's edge). Rows through a letter, a picture or a gradient are not.
std::vector<bool> clear_rows(const GrayView& page, uint32_t reach);

// Up to `bands` - 1 rows, ascending, where the page may be cut into about
// even bands: each the middle of the tallest run of clear rows (at least
// two) near an even split, so a paragraph's gap is taken before a line's.
// A split with no clear run near it is left out (fewer, taller bands).
std::vector<uint32_t> band_cuts(const GrayView& page, uint32_t bands);

}  // namespace kv
