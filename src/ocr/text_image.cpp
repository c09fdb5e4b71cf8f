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

// Inverts each pixel whose surrounding square (radius r, cut off at the
// image's edges) is darker than mid-grey on average. The squares' sums
// come from column sums over the rows of the square, moved down a row at a
// time, and their running sum along the row.
void lighten_backgrounds(GrayImage& g, uint32_t r) {
  const size_t w = g.width, h = g.height;
  std::vector<uint32_t> column(w, 0);
  std::vector<uint64_t> along(w + 1, 0);
  std::vector<uint8_t> out(g.pixels.size());
  auto add_row = [&](size_t y, int sign) {
    const uint8_t* row = g.pixels.data() + y * w;
    for (size_t x = 0; x < w; ++x) column[x] += static_cast<uint32_t>(sign * row[x]);
  };
  for (size_t y = 0; y < std::min(h, size_t{r}); ++y) add_row(y, 1);
  for (size_t y = 0; y < h; ++y) {
    if (y + r < h) add_row(y + r, 1);
    if (y > r) add_row(y - r - 1, -1);
    const size_t rows = std::min(h, y + r + 1) - (y >= r ? y - r : 0);
    for (size_t x = 0; x < w; ++x) along[x + 1] = along[x] + column[x];
    const uint8_t* in = g.pixels.data() + y * w;
    uint8_t* o = out.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      const size_t x0 = x >= r ? x - r : 0, x1 = std::min(w, x + r + 1);
      const uint64_t s = along[x1] - along[x0];
      o[x] = s < uint64_t{128} * (x1 - x0) * rows ? static_cast<uint8_t>(255 - in[x]) : in[x];
    }
  }
  g.pixels = std::move(out);
}

}  // namespace

std::optional<GrayImage> text_image(const ImageRef& image, double scale) {
  std::optional<PixelBuffer> pb = pixel_buffer_from_image(image);
  if (!pb) return std::nullopt;
  GrayImage g = luminance(*pb);
  pb.reset();  // a converted copy goes before the next step
  lighten_backgrounds(g, static_cast<uint32_t>(std::lround(kSurroundPoints * std::max(scale, 1.0))));
  return g;
}

}  // namespace kv
