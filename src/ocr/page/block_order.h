// Putting the text lines that the layouts of a page's bands found into
// the page's reading order.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/page/gray_page.h"

namespace kv {

// A block of text: a column, a paragraph, a panel; its lines from top to
// bottom. Page coordinates.
struct TextBlock {
  PixelBox box;
  std::vector<PixelBox> lines;
};

// A line to read, and how tall its block's lines are (the middle of their
// heights): the size of its text, which letters without ascenders or
// descenders would understate.
struct TextLine {
  PixelBox box;
  int32_t text_height = 0;
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// The middle of the heights of the block's lines; 0 without lines.
int32_t text_height(const TextBlock& block);

// The lines of all blocks in reading order. `bands` holds each band's
// blocks in the order its layout reads them, the bands from the top;
// band i + 1 begins at row cuts[i]. A block that reaches down to a cut
// continues in the block of the next band that starts there below it (the
// wider part of the narrower one's width shared): a column cut into bands
// is read down to its end before the column beside it, as the layout of the
// whole page reads it.
std::vector<TextLine> lines_in_reading_order(const std::vector<std::vector<TextBlock>>& bands,
                                             const std::vector<uint32_t>& cuts);

}  // namespace kv
