// A picture of every output composited into one, as a desktop portal's
// screenshot is: the outputs' logical layout from the top-left corner of
// the box around them, at one scale (the largest of the outputs', where
// they differ). Each capture request gets its output's part of it back in
// that output's own device pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wayland/output_layout.h"

namespace kv {

// Composite pixels per logical point of a picture of `width` × `height`
// pixels of `outputs`' layout; none when it is not that layout at one
// scale (within a pixel).
std::optional<double> composite_scale(const std::vector<WaylandOutput>& outputs, uint32_t width, uint32_t height);

// The size in device pixels of what `copy` asks for: its output's pixels,
// or its region's at its output's scale.
struct PixelSize {
  uint32_t width = 0, height = 0;
};
PixelSize copy_pixel_size(const std::vector<WaylandOutput>& outputs, const OutputCopy& copy);

// Fills `out` (copy_pixel_size, B,G,R,A rows of `out_stride` bytes, opaque)
// with `copy`'s part of the composite (B,G,R,A rows of `stride` bytes):
// where the composite has the output's scale its pixels as they are, else
// each pixel the mean of the composite's pixels its area covers.
void cut_from_composite(const uint8_t* composite, size_t stride, uint32_t width, uint32_t height, double scale,
                        const std::vector<WaylandOutput>& outputs, const OutputCopy& copy, uint8_t* out,
                        size_t out_stride);

}  // namespace kv
