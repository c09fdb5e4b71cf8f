// Built with -O3 (see CMakeLists.txt): the common case is one vectorised
// OR over a few megabytes per strip, and it runs while the server copies
// the next strip.
#include "platform/x11/pixel_convert.h"

#include <bit>
#include <cstring>

namespace kv {
namespace {

// The most bits a colour may have: its scale table then has 64 Ki entries.
constexpr int kMaxColourBits = 16;

// One run of 1 to kMaxColourBits bits.
bool is_colour_mask(uint32_t mask) {
  if (mask == 0) return false;
  const uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0 && std::popcount(run) <= kMaxColourBits;
}

// The pixel value at p, stored in N bytes in the server's byte order.
template <size_t N, bool MsbFirst>
uint32_t load_pixel(const uint8_t* p) {
  uint32_t w = 0;
  for (size_t i = 0; i < N; ++i) {
    const size_t shift = 8 * (MsbFirst ? N - 1 - i : i);
    w |= uint32_t{p[i]} << shift;
  }
  return w;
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

struct Shifts {
  int blue, green, red;
};

// Every colour 8 bits wide: each is its byte of the shifted pixel value.
template <size_t N, bool MsbFirst>
void copy_rows_bytes(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, size_t width,
                     size_t rows, Shifts s) {
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* p = src + y * src_stride;
    uint8_t* q = dst + y * dst_stride;
    for (size_t i = 0; i < width; ++i, p += N, q += 4) {
      const uint32_t w = load_pixel<N, MsbFirst>(p);
      q[0] = static_cast<uint8_t>(w >> s.blue);
      q[1] = static_cast<uint8_t>(w >> s.green);
      q[2] = static_cast<uint8_t>(w >> s.red);
      q[3] = 0xff;
    }
  }
}

// A colour's shift, largest value and 8-bit values.
struct Lookup {
  int shift;
  uint32_t max;
  const uint8_t* to8;
};

template <size_t N, bool MsbFirst>
void copy_rows_scaled(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, size_t width,
                      size_t rows, Lookup b, Lookup g, Lookup r) {
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* p = src + y * src_stride;
    uint8_t* q = dst + y * dst_stride;
    for (size_t i = 0; i < width; ++i, p += N, q += 4) {
      const uint32_t w = load_pixel<N, MsbFirst>(p);
      q[0] = b.to8[(w >> b.shift) & b.max];
      q[1] = g.to8[(w >> g.shift) & g.max];
      q[2] = r.to8[(w >> r.shift) & r.max];
      q[3] = 0xff;
    }
  }
}

// Calls f with the pixel size and byte order as template arguments.
template <typename F>
void with_layout(size_t bytes, bool msb_first, F&& f) {
  switch (bytes) {
    case 1:
      f.template operator()<1, false>();
      break;
    case 2:
      msb_first ? f.template operator()<2, true>() : f.template operator()<2, false>();
      break;
    case 3:
      msb_first ? f.template operator()<3, true>() : f.template operator()<3, false>();
      break;
    default:
      msb_first ? f.template operator()<4, true>() : f.template operator()<4, false>();
      break;
  }
}

}  // namespace

std::optional<PixelConverter> PixelConverter::make(const SourcePixelFormat& f) {
  const unsigned bpp = f.bits_per_pixel;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  if (f.scanline_pad != 8 && f.scanline_pad != 16 && f.scanline_pad != 32 && f.scanline_pad != 64)
    return std::nullopt;
  const uint32_t masks[3] = {f.blue_mask, f.green_mask, f.red_mask};
  for (uint32_t m : masks)
    if (!is_colour_mask(m) || (bpp < 32 && (m >> bpp) != 0)) return std::nullopt;
  if ((f.red_mask & f.green_mask) != 0 || (f.red_mask & f.blue_mask) != 0 || (f.green_mask & f.blue_mask) != 0)
    return std::nullopt;

  PixelConverter c;
  c.format_ = f;
  bool all_bytes = true;
  for (size_t i = 0; i < 3; ++i) {
    c.channels_[i].shift = std::countr_zero(masks[i]);
    c.channels_[i].max = masks[i] >> c.channels_[i].shift;
    all_bytes = all_bytes && c.channels_[i].max == 0xffu;
  }
  const bool native_words = bpp == 32 && !f.msb_first && std::endian::native == std::endian::little;
  if (native_words && f.red_mask == 0xff0000u && f.green_mask == 0xff00u && f.blue_mask == 0xffu) {
    c.kind_ = Kind::NativeBgrx;
  } else if (all_bytes) {
    c.kind_ = Kind::Bytes;
  } else {
    c.kind_ = Kind::Scaled;
    for (size_t i = 0; i < 3; ++i) {
      const uint32_t max = c.channels_[i].max;
      c.scale_[i].resize(size_t{max} + 1);
      // The nearest of the 256 levels: 0 stays 0 and max becomes 255.
      for (uint32_t v = 0; v <= max; ++v) c.scale_[i][v] = static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
  }
  return c;
}

size_t PixelConverter::source_stride(size_t width) const {
  const size_t pad = format_.scanline_pad;
  return (width * format_.bits_per_pixel + pad - 1) / pad * pad / 8;
}

void PixelConverter::copy_rows_opaque(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride,
                                      size_t width, size_t rows) const {
  switch (kind_) {
    case Kind::NativeBgrx:
      // Contiguous rows on both sides are one long row.
      if (src_stride == 4 * width && dst_stride == 4 * width) {
        copy_row_bgrx(src, dst, width * rows);
        return;
      }
      for (size_t y = 0; y < rows; ++y) copy_row_bgrx(src + y * src_stride, dst + y * dst_stride, width);
      return;
    case Kind::Bytes: {
      const Shifts s{channels_[0].shift, channels_[1].shift, channels_[2].shift};
      with_layout(bytes_per_pixel(), format_.msb_first, [&]<size_t N, bool Msb>() {
        copy_rows_bytes<N, Msb>(src, src_stride, dst, dst_stride, width, rows, s);
      });
      return;
    }
    case Kind::Scaled: {
      Lookup l[3];
      for (size_t i = 0; i < 3; ++i) l[i] = {channels_[i].shift, channels_[i].max, scale_[i].data()};
      with_layout(bytes_per_pixel(), format_.msb_first, [&]<size_t N, bool Msb>() {
        copy_rows_scaled<N, Msb>(src, src_stride, dst, dst_stride, width, rows, l[0], l[1], l[2]);
      });
      return;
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
