// The layout of one band of a page as Tesseract's page segmentation finds
// it: its blocks of text and their lines, in its reading order.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/page/block_order.h"
#include "ocr/page/gray_page.h"

namespace kv {

// The text blocks of rows [top, bottom) of the page, in page coordinates.
// Pictures, rules and other blocks without text are left out.
std::vector<TextBlock> band_layout(const GrayView& page, uint32_t top, uint32_t bottom);

}  // namespace kv
