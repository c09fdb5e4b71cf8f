// The pixels a compositor copies into wl_shm buffers, as the program's
// opaque premultiplied B,G,R,A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/x11/pixel_convert.h"

namespace kv {

// wl_shm format codes (wl_shm.format) of the pixels read here: the
// little-endian words of the 8-bit and 10-bit formats with and without
// alpha in both colour orders, and 24-bit and 5-6-5 pixels.
namespace shm_format {
constexpr uint32_t kArgb8888 = 0;
constexpr uint32_t kXrgb8888 = 1;
constexpr uint32_t kAbgr8888 = 0x34324241;
constexpr uint32_t kXbgr8888 = 0x34324258;
constexpr uint32_t kArgb2101010 = 0x30335241;
constexpr uint32_t kXrgb2101010 = 0x30335258;
constexpr uint32_t kAbgr2101010 = 0x30334241;
constexpr uint32_t kXbgr2101010 = 0x30334258;
constexpr uint32_t kRgb888 = 0x34324752;
constexpr uint32_t kBgr888 = 0x34324742;
constexpr uint32_t kRgb565 = 0x36314752;
}  // namespace shm_format

// How pixels of a wl_shm format lie in memory; none for a format read
// nowhere here. Alpha is never read: a copy of the screen is opaque.
std::optional<SourcePixelFormat> source_format_of_shm(uint32_t format);

// Which of several formats a copy should be made in: lower is better
// (4-byte B,G,R,x first, which needs no more than its alpha set); none for
// a format that cannot be read.
std::optional<int> shm_format_preference(uint32_t format);

// Turns `rows` rows of `width` 4-byte pixels of `format`, `stride` bytes
// apart, into opaque B,G,R,A where they lie; with `bottom_up` the rows are
// put top to bottom too. False (nothing changed) for a format that is not 4
// bytes a pixel.
bool make_opaque_bgra_in_place(uint32_t format, uint8_t* pixels, size_t stride, size_t width, size_t rows,
                               bool bottom_up);

// The same from `src` into other memory `dst` of `dst_stride` bytes a row,
// for any format read here. False for the others.
bool copy_as_opaque_bgra(uint32_t format, const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride,
                         size_t width, size_t rows, bool bottom_up);

}  // namespace kv
