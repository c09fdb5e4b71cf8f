#include "ocr/page/line_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kv {
namespace {

constexpr int32_t kSmallText = 20;
constexpr int32_t kMinMargin = 6;

int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

uint8_t edge_level(const GrayView& page, const PixelBox& box) {
  std::array<uint32_t, 256> count{};
  for (int32_t x = box.left; x < box.right; ++x) {
    ++count[page.row(static_cast<uint32_t>(box.top))[x]];
    ++count[page.row(static_cast<uint32_t>(box.bottom - 1))[x]];
  }
  for (int32_t y = box.top; y < box.bottom; ++y) {
    ++count[page.row(static_cast<uint32_t>(y))[box.left]];
    ++count[page.row(static_cast<uint32_t>(y))[box.right - 1]];
  }
  return static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
}

}  // namespace

uint32_t line_enlargement(int32_t line_height) { return line_height < kSmallText ? 2 : 1; }

GrayImage enlarged(const GrayView& g, uint32_t k) {
  GrayImage o;
  o.width = g.width * k;
  o.height = g.height * k;
  o.pixels.resize(size_t{o.width} * o.height);
  if (o.pixels.empty()) return o;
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
    const uint8_t* ra = g.row(ya);
    const uint8_t* rb = g.row(yb);
    uint8_t* out = o.pixels.data() + size_t{y} * o.width;
    for (uint32_t x = 0; x < o.width; ++x) {
      const uint32_t top = ra[x0[x]] * (256 - fx[x]) + ra[x1[x]] * fx[x];
      const uint32_t bottom = rb[x0[x]] * (256 - fx[x]) + rb[x1[x]] * fx[x];
      out[x] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + (1u << 15)) >> 16);
    }
  }
  return o;
}

LineImage line_image(const GrayView& page, const PixelBox& line) {
  const int32_t w = static_cast<int32_t>(page.width), h = static_cast<int32_t>(page.height);
  // Half the line's height more on either side: page segmentation leaves
  // small marks out of a line's box (a colon or full stop at its end).
  const int32_t side = std::max(1, line.height() / 2);
  const PixelBox box{std::max(0, line.left - side), std::max(0, line.top - 1), std::min(w, line.right + side),
                     std::min(h, line.bottom + 1)};
  LineImage out;
  if (box.width() <= 0 || box.height() <= 0) return out;
  const int32_t margin = std::max(kMinMargin, line.height() / 2);
  GrayImage cut;
  cut.width = static_cast<uint32_t>(box.width() + 2 * margin);
  cut.height = static_cast<uint32_t>(box.height() + 2 * margin);
  cut.pixels.assign(size_t{cut.width} * cut.height, edge_level(page, box));
  for (int32_t y = box.top; y < box.bottom; ++y)
    std::memcpy(cut.pixels.data() + size_t(y - box.top + margin) * cut.width + static_cast<size_t>(margin),
                page.row(static_cast<uint32_t>(y)) + box.left, static_cast<size_t>(box.width()));
  out.left = box.left - margin;
  out.top = box.top - margin;
  out.factor = line_enlargement(line.height());
  out.image = out.factor > 1 ? enlarged(cut.view(), out.factor) : std::move(cut);
  return out;
}

PixelBox page_box(const LineImage& line, const PixelBox& box) {
  const int32_t k = static_cast<int32_t>(line.factor);
  return {line.left + floor_div(box.left, k), line.top + floor_div(box.top, k),
          line.left + floor_div(box.right + k - 1, k), line.top + floor_div(box.bottom + k - 1, k)};
}

}  // namespace kv
