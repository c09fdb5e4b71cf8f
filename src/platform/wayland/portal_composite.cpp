/*
 * Maps one composited screenshot of all outputs back onto single outputs. composite_scale checks
 * that a picture's size is the box around the outputs' logical layout at one scale and gives that
 * scale; copy_pixel_size gives a request's size in device pixels; cut_from_composite uses both to
 * fill a caller's buffer. Where composite pixels line up one to one with device pixels it copies
 * whole rows; otherwise it averages by area through shares. All three find the layout's box with
 * bounds_of, so they must be given the same outputs list.
 */
#include "platform/wayland/portal_composite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {
namespace {

// Smallest box holding every output's logical rectangle. For example (0,0,1920,1080) and
// (1920,-200,1280,1024) give x0 0, y0 -200, x1 3200 and y1 1080, so the box is {0,-200,3200,1280}.
Rect bounds_of(const std::vector<WaylandOutput>& outputs) {
  if (outputs.empty()) return {};
  double x0 = outputs[0].logical.x, y0 = outputs[0].logical.y;
  double x1 = x0 + outputs[0].logical.width, y1 = y0 + outputs[0].logical.height;
  for (const WaylandOutput& o : outputs) {
    x0 = std::min(x0, o.logical.x), y0 = std::min(y0, o.logical.y);
    x1 = std::max(x1, o.logical.x + o.logical.width), y1 = std::max(y1, o.logical.y + o.logical.height);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The composite's columns (or rows) a device pixel covers, with the share
// of each: an area of `span` composite pixels from `start`.
struct Share {
  uint32_t index;
  double weight;
};
// Device pixel i covers [start + i*span, start + i*span + span) in composite cells; each cell it
// touches gets overlap/span, so each pixel's weights sum to 1. For start 0.5 and span 1.5, pixel 0
// covers [0.5, 2.0): cell 0 gets 0.5/1.5 = 1/3 and cell 1 gets 2/3. Cells outside 0..limit-1 are
// clamped, so area beyond the edge repeats the border pixel.
std::vector<std::vector<Share>> shares(double start, double span, uint32_t count, uint32_t limit) {
  std::vector<std::vector<Share>> out(count);
  for (uint32_t i = 0; i < count; ++i) {
    const double a = start + i * span, b = a + span;
    for (double c = std::floor(a); c < b; c += 1) {
      const double w = std::min(b, c + 1) - std::max(a, c);
      // Drops slivers left by rounding, such as when b lands a hair past a whole number.
      if (w <= 1e-9) continue;
      const double clamped = std::clamp(c, 0.0, double(limit) - 1);
      out[i].push_back({static_cast<uint32_t>(clamped), w / span});
    }
  }
  return out;
}

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

// The scale comes from the widths, and the heights must agree within one pixel. A box of 3200x1280
// and a picture of 6400x2560 give 2, since 2*1280 = 2560; a picture of 6400x2000 gives none. The
// negated comparisons also reject a NaN width or height.
std::optional<double> composite_scale(const std::vector<WaylandOutput>& outputs, uint32_t width, uint32_t height) {
  const Rect b = bounds_of(outputs);
  if (!(b.width > 0) || !(b.height > 0) || width == 0 || height == 0) return std::nullopt;
  const double s = width / b.width;
  if (std::abs(s * b.height - height) > 1) return std::nullopt;
  return s;
}

// A whole output keeps its mode's pixel size, with negative values taken as 0. A region's logical
// size is multiplied by the output's scale and rounded: 100.4 points at 1.5 gives 150.6, so 151.
PixelSize copy_pixel_size(const std::vector<WaylandOutput>& outputs, const OutputCopy& copy) {
  const WaylandOutput& o = outputs.at(copy.output);
  if (!copy.region) return {uint32_t(std::max(o.pixel_width, 0)), uint32_t(std::max(o.pixel_height, 0))};
  const double s = o.scale();
  return {uint32_t(std::max(0L, std::lround(copy.region->width * s))),
          uint32_t(std::max(0L, std::lround(copy.region->height * s)))};
}

void cut_from_composite(const uint8_t* composite, size_t stride, uint32_t width, uint32_t height, double scale,
                        const std::vector<WaylandOutput>& outputs, const OutputCopy& copy, uint8_t* out,
                        size_t out_stride) {
  const Rect b = bounds_of(outputs);
  const WaylandOutput& o = outputs.at(copy.output);
  // A region is relative to its output's logical origin; adding that origin puts it in layout
  // coordinates.
  const Rect part = copy.region ? Rect{o.logical.x + copy.region->x, o.logical.y + copy.region->y,
                                       copy.region->width, copy.region->height}
                                : o.logical;
  const PixelSize size = copy_pixel_size(outputs, copy);
  // An empty request writes nothing to out.
  if (size.width == 0 || size.height == 0) return;
  // Where the part starts in the composite, and composite pixels per
  // device pixel.
  const double x0 = (part.x - b.x) * scale, y0 = (part.y - b.y) * scale;
  // A 1920-point output fills 3840 composite pixels at scale 2. Its 3840 device pixels give span
  // 1, so the fast path applies. A scale 1 output in the same composite has 1920 device pixels, so
  // span is 2 and each pixel averages a 2x2 block.
  const double span_x = part.width * scale / size.width, span_y = part.height * scale / size.height;

  if (whole(x0) && whole(y0) && std::abs(span_x - 1) < 1e-9 && std::abs(span_y - 1) < 1e-9) {
    // The composite holds the output's own pixels.
    const long sx = std::lround(x0), sy = std::lround(y0);
    for (uint32_t y = 0; y < size.height; ++y) {
      uint8_t* row = out + y * out_stride;
      // Rows beyond the composite repeat its first or last row.
      const long cy = std::clamp<long>(sy + y, 0, long(height) - 1);
      for (uint32_t x = 0; x < size.width;) {
        const long cx = sx + x;
        if (cx >= 0 && cx < long(width)) {
          // Copies the longest run that stays inside both the request's row and the composite's
          // row.
          const uint32_t n = std::min<uint32_t>(size.width - x, uint32_t(long(width) - cx));
          std::memcpy(row + size_t(x) * 4, composite + size_t(cy) * stride + size_t(cx) * 4, size_t(n) * 4);
          x += n;
        } else {
          // Columns outside the composite repeat the nearest edge pixel, one at a time.
          const long c = std::clamp<long>(cx, 0, long(width) - 1);
          std::memcpy(row + size_t(x) * 4, composite + size_t(cy) * stride + size_t(c) * 4, 4);
          ++x;
        }
      }
      // The composite's fourth byte is not kept; every pixel is set opaque.
      for (uint32_t x = 0; x < size.width; ++x) row[size_t(x) * 4 + 3] = 0xff;
    }
    return;
  }
  // The shares are worked out once per column and once per row, then reused for every pixel.
  const std::vector<std::vector<Share>> columns = shares(x0, span_x, size.width, width);
  const std::vector<std::vector<Share>> rows = shares(y0, span_y, size.height, height);
  for (uint32_t y = 0; y < size.height; ++y) {
    uint8_t* row = out + y * out_stride;
    for (uint32_t x = 0; x < size.width; ++x) {
      double sum[3] = {0, 0, 0};
      for (const Share& r : rows[y]) {
        const uint8_t* src = composite + size_t(r.index) * stride;
        for (const Share& c : columns[x]) {
          const double w = r.weight * c.weight;
          const uint8_t* p = src + size_t(c.index) * 4;
          sum[0] += p[0] * w, sum[1] += p[1] * w, sum[2] += p[2] * w;
        }
      }
      uint8_t* d = row + size_t(x) * 4;
      // Each weighted sum is rounded and held to 0..255.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::clamp(std::lround(sum[k]), 0L, 255L));
      d[3] = 0xff;
    }
  }
}

}  // namespace kv
