// Built with -O3 (see CMakeLists.txt): the common case is one vectorised
// OR over a few megabytes per strip, and it runs while the server copies
// the next strip.
#include "platform/x11/pixel_convert.h"

#include <bit>
#include <cstring>

namespace kv {
namespace {

bool is_byte_mask(uint32_t mask) {
  if (mask == 0) return false;
  return (mask >> std::countr_zero(mask)) == 0xffu;
}

bool is_native_bgrx(const SourcePixelFormat& f) {
  return !f.msb_first && f.red_mask == 0xff0000u && f.green_mask == 0xff00u && f.blue_mask == 0xffu;
}

// The common case: B,G,R,X in memory already; only the fourth byte changes.
void copy_row_bgrx(const uint8_t* src, uint8_t* dst, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    uint32_t v;
    std::memcpy(&v, src + 4 * i, 4);
    v |= 0xff000000u;
    std::memcpy(dst + 4 * i, &v, 4);
  }
}

void copy_row_generic(const uint8_t* src, uint8_t* dst, size_t width, const SourcePixelFormat& f) {
  const int rs = std::countr_zero(f.red_mask), gs = std::countr_zero(f.green_mask), bs = std::countr_zero(f.blue_mask);
  for (size_t i = 0; i < width; ++i) {
    const uint8_t* p = src + 4 * i;
    const uint32_t w = f.msb_first
                           ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                           : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    uint8_t* q = dst + 4 * i;
    q[0] = static_cast<uint8_t>((w & f.blue_mask) >> bs);
    q[1] = static_cast<uint8_t>((w & f.green_mask) >> gs);
    q[2] = static_cast<uint8_t>((w & f.red_mask) >> rs);
    q[3] = 0xff;
  }
}

}  // namespace

bool can_convert(const SourcePixelFormat& f) {
  if (!is_byte_mask(f.red_mask) || !is_byte_mask(f.green_mask) || !is_byte_mask(f.blue_mask)) return false;
  return (f.red_mask & f.green_mask) == 0 && (f.red_mask & f.blue_mask) == 0 && (f.green_mask & f.blue_mask) == 0;
}

void copy_rows_opaque(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, size_t width,
                      size_t rows, const SourcePixelFormat& format) {
  const bool fast = is_native_bgrx(format);
  // Contiguous rows on both sides are one long row.
  if (fast && src_stride == 4 * width && dst_stride == 4 * width) {
    copy_row_bgrx(src, dst, width * rows);
    return;
  }
  for (size_t y = 0; y < rows; ++y) {
    if (fast) {
      copy_row_bgrx(src + y * src_stride, dst + y * dst_stride, width);
    } else {
      copy_row_generic(src + y * src_stride, dst + y * dst_stride, width, format);
    }
  }
}

void fill_opaque_black(uint8_t* dst, size_t dst_stride, size_t x, size_t y, size_t width, size_t rows) {
  static constexpr uint8_t kBlack[4] = {0, 0, 0, 0xff};
  for (size_t r = 0; r < rows; ++r) {
    uint8_t* p = dst + (y + r) * dst_stride + 4 * x;
    for (size_t i = 0; i < width; ++i) std::memcpy(p + 4 * i, kBlack, 4);
  }
}

}  // namespace kv
