// One line of text cut out of a page for the recognizer: a margin of
// background around it, small text enlarged.
#pragma once

#include <cstdint>

#include "ocr/page/block_order.h"
#include "ocr/page/gray_page.h"

namespace kv {

// How much a line of text this many pixels tall (text_height) on a page of
// this many pixels is enlarged before it is read: small text (interface
// text at scale 1, lines under 22 pixels) twice, which reads markedly
// better ("cmd_shift_2" instead of "emd_shift_2"), but only on pages up to
// a full HD screen: on larger ones it would take twice as long and read
// about as well (123 of 125 lines of a 4K screen of dense text either
// way). Larger text not at all.
uint32_t line_enlargement(int32_t text_height, uint64_t page_pixels);

// Bicubic (Catmull-Rom) enlargement by a whole factor, sampling at pixel
// centres. Small text keeps its shapes better than with bilinear: 13 px
// Inter's "panel" then reads as "panel", not "pane!".
GrayImage enlarged(const GrayView& g, uint32_t factor);

struct LineImage {
  GrayImage image;
  // Where the image's top-left corner lies on the page, in page pixels
  // (negative in the margin), and how much it is enlarged.
  int32_t left = 0, top = 0;
  uint32_t factor = 1;
};

// The line's pixels (its box, one more pixel above and below and half its
// height more on either side, within the page), in a margin of the
// background's grey (the most common level along the box's edge) half the
// line's height wide, at least 6 pixels. The margin holds nothing of the
// lines above and below, whose ascenders and descenders may reach into its
// box's surroundings. Enlarged by line_enlargement.
LineImage line_image(const GrayView& page, const TextLine& line);

// A box on the line's image as page pixels (the pixels it touches).
PixelBox page_box(const LineImage& line, const PixelBox& box);

}  // namespace kv
