/*
 * Maps wl_shm format codes to the memory layout the pixel converter reads, ranks formats so one
 * can be chosen, and turns captured pixels into opaque B,G,R,A, either in place or into separate
 * memory. Both conversion paths look up the layout with source_format_of_shm, build a
 * PixelConverter from it and let the converter rewrite the rows. Bottom-up images are flipped
 * afterwards by swapping rows in place, or during a copy by reading the source rows from the end.
 */
#include "platform/wayland/shm_formats.h"

#include <cstring>
#include <vector>

namespace kv {

std::optional<SourcePixelFormat> source_format_of_shm(uint32_t format) {
  using namespace shm_format;
  // Each layout gets the same scanline pad of 8; only the masks and the pixel size differ between
  // formats.
  auto f = [](uint32_t r, uint32_t g, uint32_t b, uint8_t bits) {
    SourcePixelFormat p;
    p.red_mask = r, p.green_mask = g, p.blue_mask = b, p.bits_per_pixel = bits, p.scanline_pad = 8;
    return p;
  };
  switch (format) {
    case kArgb8888:
    // The alpha and x variants share masks because alpha is never read. For example, XRGB8888 as a
    // little-endian word holds red in bits 16 to 23, hence 0xff0000.
    case kXrgb8888: return f(0xff0000, 0xff00, 0xff, 32);
    case kAbgr8888:
    case kXbgr8888: return f(0xff, 0xff00, 0xff0000, 32);
    case kArgb2101010:
    // Ten bits a channel: red in bits 20 to 29 (0x3ff00000), green in bits 10 to 19 (0xffc00) and
    // blue in bits 0 to 9.
    case kXrgb2101010: return f(0x3ff00000, 0xffc00, 0x3ff, 32);
    case kAbgr2101010:
    case kXbgr2101010: return f(0x3ff, 0xffc00, 0x3ff00000, 32);
    case kRgb888: return f(0xff0000, 0xff00, 0xff, 24);
    case kBgr888: return f(0xff, 0xff00, 0xff0000, 24);
    case kRgb565: return f(0xf800, 0x7e0, 0x1f, 16);
    default: return std::nullopt;
  }
}

// All formats of one depth share a rank, so ties among them are left to the caller.
std::optional<int> shm_format_preference(uint32_t format) {
  using namespace shm_format;
  switch (format) {
    case kXrgb8888: return 0;
    case kArgb8888: return 1;
    case kXbgr8888: return 2;
    case kAbgr8888: return 3;
    case kXrgb2101010:
    case kArgb2101010:
    case kXbgr2101010:
    case kAbgr2101010: return 4;
    case kRgb888:
    case kBgr888: return 5;
    case kRgb565: return 6;
    default: return std::nullopt;
  }
}

namespace {

// Swaps rows end for end.
void flip_rows(uint8_t* pixels, size_t stride, size_t row_bytes, size_t rows) {
  // One row of scratch is enough, since each pair is swapped through it before the next pair.
  std::vector<uint8_t> row(row_bytes);
  // The indices meet in the middle. With rows=5 it swaps 0 with 4, then 1 with 3, and stops at
  // top=2, bottom=3, so the middle row stays put.
  for (size_t top = 0, bottom = rows; top + 1 < bottom; ++top, --bottom) {
    uint8_t* a = pixels + top * stride;
    uint8_t* b = pixels + (bottom - 1) * stride;
    std::memcpy(row.data(), a, row_bytes);
    std::memcpy(a, b, row_bytes);
    std::memcpy(b, row.data(), row_bytes);
  }
}

}  // namespace

bool make_opaque_bgra_in_place(uint32_t format, uint8_t* pixels, size_t stride, size_t width, size_t rows,
                               bool bottom_up) {
  const std::optional<SourcePixelFormat> f = source_format_of_shm(format);
  // Working in place needs source and result both 4 bytes a pixel, so 24-bit and 16-bit formats
  // are refused before anything is written.
  if (!f || f->bits_per_pixel != 32) return false;
  const std::optional<PixelConverter> c = PixelConverter::make(*f);
  if (!c) return false;
  // The same pointer and stride serve as source and destination, so the converter rewrites each
  // pixel where it lies.
  c->copy_rows_opaque(pixels, stride, pixels, stride, width, rows);
  // The flip comes after conversion and moves only width*4 bytes a row, leaving any stride padding
  // where it is.
  if (bottom_up) flip_rows(pixels, stride, width * 4, rows);
  return true;
}

bool copy_as_opaque_bgra(uint32_t format, const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride,
                         size_t width, size_t rows, bool bottom_up) {
  const std::optional<SourcePixelFormat> f = source_format_of_shm(format);
  if (!f) return false;
  const std::optional<PixelConverter> c = PixelConverter::make(*f);
  if (!c) return false;
  if (!bottom_up) {
    c->copy_rows_opaque(src, src_stride, dst, dst_stride, width, rows);
    return true;
  }
  // Bottom-up rows are copied one at a time, with destination row y taken from source row
  // rows-1-y; with 3 rows, destination 0 comes from source 2.
  for (size_t y = 0; y < rows; ++y)
    c->copy_rows_opaque(src + (rows - 1 - y) * src_stride, src_stride, dst + y * dst_stride, dst_stride, width, 1);
  return true;
}

}  // namespace kv
