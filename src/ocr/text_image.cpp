#include "ocr/text_image.h"

#include <algorithm>
#include <cmath>

#include "image/pixel_buffer.h"

namespace kv {
namespace {

// The half-width, in points, of the square whose mean brightness decides
// whether a pixel sits on a dark background: wider than a line of
// interface text, so that the background outweighs the letters.
constexpr double kSurroundPoints = 15;

GrayImage luminance(const PixelBuffer& pb) {
  GrayImage g;
  g.width = static_cast<uint32_t>(pb.width);
  g.height = static_cast<uint32_t>(pb.height);
  g.pixels.resize(size_t{g.width} * g.height);
  for (uint32_t y = 0; y < g.height; ++y) {
    const uint8_t* in = pb.row(y);
    uint8_t* out = g.pixels.data() + size_t{y} * g.width;
    for (uint32_t x = 0; x < g.width; ++x, in += 4)
      out[x] = static_cast<uint8_t>((in[pb.red_offset] * 77u + in[pb.green_offset] * 150u + in[pb.blue_offset] * 29u) >> 8);
  }
  return g;
}

// Inverts each pixel whose surrounding square (radius r) is darker than
// mid-grey on average; sums come from an integral image.
void lighten_backgrounds(GrayImage& g, uint32_t r) {
  const size_t w = g.width, h = g.height, stride = w + 1;
  std::vector<uint64_t> sum(stride * (h + 1), 0);
  for (size_t y = 0; y < h; ++y) {
    uint64_t row = 0;
    for (size_t x = 0; x < w; ++x) {
      row += g.pixels[y * w + x];
      sum[(y + 1) * stride + x + 1] = sum[y * stride + x + 1] + row;
    }
  }
  std::vector<uint8_t> out(g.pixels);
  for (size_t y = 0; y < h; ++y) {
    const size_t y0 = y >= r ? y - r : 0, y1 = std::min(h, y + r + 1);
    for (size_t x = 0; x < w; ++x) {
      const size_t x0 = x >= r ? x - r : 0, x1 = std::min(w, x + r + 1);
      const uint64_t s = sum[y1 * stride + x1] - sum[y0 * stride + x1] - sum[y1 * stride + x0] + sum[y0 * stride + x0];
      if (s < uint64_t{128} * (x1 - x0) * (y1 - y0)) out[y * w + x] = static_cast<uint8_t>(255 - g.pixels[y * w + x]);
    }
  }
  g.pixels = std::move(out);
}

// Bilinear enlargement by a whole factor, sampling at pixel centres.
GrayImage enlarge(const GrayImage& g, uint32_t k) {
  GrayImage o;
  o.width = g.width * k;
  o.height = g.height * k;
  o.pixels.resize(size_t{o.width} * o.height);
  // Source position and weight of each output column.
  std::vector<uint32_t> x0(o.width), x1(o.width);
  std::vector<uint32_t> fx(o.width);  // weight of x1 in 1/256
  auto place = [k](uint32_t out, uint32_t size, uint32_t& a, uint32_t& b, uint32_t& f) {
    const double s = (out + 0.5) / k - 0.5;
    const double floor = std::floor(s);
    a = static_cast<uint32_t>(std::clamp(floor, 0.0, size - 1.0));
    b = std::min(size - 1, a + (s >= 0 ? 1u : 0u));
    f = s < 0 ? 0 : static_cast<uint32_t>(std::lround((s - floor) * 256));
  };
  for (uint32_t x = 0; x < o.width; ++x) place(x, g.width, x0[x], x1[x], fx[x]);
  for (uint32_t y = 0; y < o.height; ++y) {
    uint32_t ya, yb, fy;
    place(y, g.height, ya, yb, fy);
    const uint8_t* ra = g.pixels.data() + size_t{ya} * g.width;
    const uint8_t* rb = g.pixels.data() + size_t{yb} * g.width;
    uint8_t* out = o.pixels.data() + size_t{y} * o.width;
    for (uint32_t x = 0; x < o.width; ++x) {
      const uint32_t top = ra[x0[x]] * (256 - fx[x]) + ra[x1[x]] * fx[x];
      const uint32_t bottom = rb[x0[x]] * (256 - fx[x]) + rb[x1[x]] * fx[x];
      out[x] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + (1u << 15)) >> 16);
    }
  }
  return o;
}

}  // namespace

uint32_t text_enlargement(double scale) { return scale < 1.5 ? 2 : 1; }

std::optional<GrayImage> text_image(const ImageRef& image, double scale, uint32_t factor) {
  const std::optional<PixelBuffer> pb = pixel_buffer_from_image(image);
  if (!pb) return std::nullopt;
  GrayImage g = luminance(*pb);
  lighten_backgrounds(g, static_cast<uint32_t>(std::lround(kSurroundPoints * std::max(scale, 1.0))));
  if (factor > 1) g = enlarge(g, factor);
  return g;
}

}  // namespace kv
