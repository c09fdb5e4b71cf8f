// Turning the X server's 32-bit pixels into the program's opaque B,G,R,A
// rows. The server leaves the fourth byte of a 24-bit visual undefined
// (often 0), so alpha is always written as 255, in the same pass as the
// copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// A TrueColor pixel of 32 bits: where each colour lives in the pixel word,
// and how the server orders the word's bytes.
struct SourcePixelFormat {
  uint32_t red_mask = 0xff0000;
  uint32_t green_mask = 0x00ff00;
  uint32_t blue_mask = 0x0000ff;
  bool msb_first = false;  // image byte order: most significant byte first
};

// Whether copy_rows_opaque can read this format: every mask is 8
// contiguous bits and no two overlap.
bool can_convert(const SourcePixelFormat& format);

// Copies `rows` rows of `width` pixels from the server's layout into B,G,R,A
// with alpha 255. Strides are in bytes; the format must pass can_convert.
// The source and destination may be the same bytes (conversion in place),
// but must not otherwise overlap.
void copy_rows_opaque(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, size_t width,
                      size_t rows, const SourcePixelFormat& format);

// Fills `rows` rows of `width` pixels with opaque black, starting at pixel
// (x, y) of a B,G,R,A buffer.
void fill_opaque_black(uint8_t* dst, size_t dst_stride, size_t x, size_t y, size_t width, size_t rows);

}  // namespace kv
