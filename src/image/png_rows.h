// The per-row work of the PNG encoder: pixel conversion and filtering.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// Premultiplied B,G,R,A to R,G,B. True when every pixel was opaque.
bool bgra_to_rgb_row(const uint8_t* in, uint8_t* out, uint32_t width);

// Premultiplied B,G,R,A to straight R,G,B,A: each colour is the value that
// premultiplies (rounded to nearest) back to the stored one.
void bgra_to_rgba_row(const uint8_t* in, uint8_t* out, uint32_t width);

// Filters one row of `n` bytes with `bpp` bytes per pixel (3 or 4): writes
// the filter type byte and the filtered bytes (n + 1 in all) to `out`,
// choosing the filter whose output has the smallest sum of absolute values
// (as signed bytes). `prev` is the row above, or null for the first row.
// `scratch` holds 3 * n bytes.
void filter_png_row(const uint8_t* cur, const uint8_t* prev, size_t n, unsigned bpp, uint8_t* out,
                    uint8_t* scratch);

}  // namespace kv
