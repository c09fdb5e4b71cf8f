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

constexpr bool kLittleHost = std::endian::native == std::endian::little;
// Where each byte of B,G,R,A in memory sits in a host word.
constexpr int kBlueAt = kLittleHost ? 0 : 24, kGreenAt = kLittleHost ? 8 : 16, kRedAt = kLittleHost ? 16 : 8,
              kAlphaAt = kLittleHost ? 24 : 0;
constexpr uint32_t kOpaque = uint32_t{0xff} << kAlphaAt;

// The pixel value at p, stored in N bytes in the server's byte order.
template <size_t N, bool MsbFirst>
uint32_t load_pixel(const uint8_t* p) {
  if constexpr (N == 1) {
    return p[0];
  } else if constexpr (N == 3) {
    return MsbFirst ? (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]
                    : (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  } else if constexpr (N == 2) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    if constexpr (MsbFirst == kLittleHost) w = __builtin_bswap16(w);
    return w;
  } else {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (MsbFirst == kLittleHost) w = __builtin_bswap32(w);
    return w;
  }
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

// Each pixel value read from N bytes becomes the B,G,R,A word to_bgra(value).
template <size_t N, bool MsbFirst, typename ToBgra>
void convert_rows(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, size_t width,
                  size_t rows, ToBgra to_bgra) {
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* p = src + y * src_stride;
    uint8_t* q = dst + y * dst_stride;
    for (size_t i = 0; i < width; ++i) {
      const uint32_t v = to_bgra(load_pixel<N, MsbFirst>(p + N * i));
      std::memcpy(q + 4 * i, &v, 4);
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

// The nearest of the 256 levels to v of 0..max: 0 stays 0 and max becomes
// 255.
uint32_t to_8_bits(uint32_t v, uint32_t max) { return (v * 255 + max / 2) / max; }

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
  const int at[3] = {kBlueAt, kGreenAt, kRedAt};
  if (bpp == 32 && !f.msb_first && kLittleHost && f.red_mask == 0xff0000u && f.green_mask == 0xff00u &&
      f.blue_mask == 0xffu) {
    c.kind_ = Kind::NativeBgrx;
  } else if (bpp <= 16) {
    // At most 64 Ki pixel values: one lookup per pixel.
    c.kind_ = Kind::PixelTable;
    c.table_.resize(size_t{1} << bpp);
    for (uint32_t v = 0; v < c.table_.size(); ++v) {
      uint32_t word = kOpaque;
      for (size_t i = 0; i < 3; ++i) {
        const Channel& ch = c.channels_[i];
        word |= to_8_bits((v >> ch.shift) & ch.max, ch.max) << at[i];
      }
      c.table_[v] = word;
    }
  } else if (all_bytes) {
    c.kind_ = Kind::Bytes;
  } else {
    c.kind_ = Kind::ChannelTables;
    for (size_t i = 0; i < 3; ++i) {
      const uint32_t max = c.channels_[i].max;
      for (uint32_t v = 0; v <= max; ++v) c.table_.push_back((to_8_bits(v, max) << at[i]) | (i == 2 ? kOpaque : 0));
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
      const int b = channels_[0].shift, g = channels_[1].shift, r = channels_[2].shift;
      with_layout(bytes_per_pixel(), format_.msb_first, [&]<size_t N, bool Msb>() {
        convert_rows<N, Msb>(src, src_stride, dst, dst_stride, width, rows, [=](uint32_t w) {
          return (((w >> b) & 0xffu) << kBlueAt) | (((w >> g) & 0xffu) << kGreenAt) | (((w >> r) & 0xffu) << kRedAt) |
                 kOpaque;
        });
      });
      return;
    }
    case Kind::PixelTable: {
      const uint32_t* table = table_.data();
      with_layout(bytes_per_pixel(), format_.msb_first, [&]<size_t N, bool Msb>() {
        convert_rows<N, Msb>(src, src_stride, dst, dst_stride, width, rows, [=](uint32_t w) { return table[w]; });
      });
      return;
    }
    case Kind::ChannelTables: {
      const Channel b = channels_[0], g = channels_[1], r = channels_[2];
      const uint32_t* tb = table_.data();
      const uint32_t* tg = tb + b.max + 1;
      const uint32_t* tr = tg + g.max + 1;
      with_layout(bytes_per_pixel(), format_.msb_first, [&]<size_t N, bool Msb>() {
        convert_rows<N, Msb>(src, src_stride, dst, dst_stride, width, rows, [=](uint32_t w) {
          return tb[(w >> b.shift) & b.max] | tg[(w >> g.shift) & g.max] | tr[(w >> r.shift) & r.max];
        });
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
