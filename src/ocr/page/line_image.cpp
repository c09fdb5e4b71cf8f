/*
 * Cuts one text line out of a grey page into its own padded image for the recognizer, and maps
 * boxes found on that image back to page pixels. line_image copies the padded box into a margin of
 * the edge's commonest level and may enlarge it. page_box undoes that through the LineImage's
 * left, top and factor, which must match the image.
 */
#include "ocr/page/line_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kv {
namespace {

constexpr int32_t kSmallText = 22;
constexpr uint64_t kEnlargeUpToPixels = 1920 * 1080;
constexpr int32_t kMinMargin = 6;

// Floors for positive b: floor_div(-3, 2) is -2, where -3 / 2 gives -1.
int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Counts every border pixel of the box (corners twice) and returns the commonest level, the lowest
// one on a tie; the box must be non-empty and within the page.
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

uint32_t line_enlargement(int32_t text_height, uint64_t page_pixels) {
  return text_height < kSmallText && page_pixels <= kEnlargeUpToPixels ? 2 : 1;
}

GrayImage enlarged(const GrayView& g, uint32_t k) {
  GrayImage o;
  o.width = g.width * k;
  o.height = g.height * k;
  o.pixels.resize(size_t{o.width} * o.height);
  // A zero width, height or factor ends here, before any taps are computed.
  if (o.pixels.empty()) return o;
  // Each output pixel's centre, back on the input, falls between input
  // pixels i and i + 1 at the same fraction for every k-th pixel: four
  // taps, i - 1 to i + 2 (clamped to the image), with Catmull-Rom weights
  // in 1/1024.
  struct Taps {
    std::array<uint32_t, 4> at;
    std::array<int32_t, 4> weight;
  };
  auto taps = [k](uint32_t out, uint32_t size) {
    // With k = 2, output 0 maps to -0.25: i = -1, t = 0.75, and the taps clamp to pixels 0, 0, 0
    // and 1.
    const double s = (out + 0.5) / k - 0.5;
    const double i = std::floor(s), t = s - i;
    const double w[4] = {0.5 * (-t + 2 * t * t - t * t * t), 0.5 * (2 - 5 * t * t + 3 * t * t * t),
                         0.5 * (t + 4 * t * t - 3 * t * t * t), 0.5 * (-t * t + t * t * t)};
    Taps taps{};
    int32_t sum = 0;
    for (int j = 0; j < 4; ++j) {
      taps.at[j] = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(i) - 1 + j, 0, size - 1));
      taps.weight[j] = static_cast<int32_t>(std::lround(w[j] * 1024));
      sum += taps.weight[j];
    }
    taps.weight[1] += 1024 - sum;  // rounding: the weights add up to one
    return taps;
  };
  std::vector<Taps> across(o.width);
  for (uint32_t x = 0; x < o.width; ++x) across[x] = taps(x, g.width);
  // Rows first, into sums of 1024 times the level.
  std::vector<int32_t> wide(size_t{o.width} * g.height);
  for (uint32_t y = 0; y < g.height; ++y) {
    const uint8_t* in = g.row(y);
    int32_t* out = wide.data() + size_t{y} * o.width;
    for (uint32_t x = 0; x < o.width; ++x) {
      const Taps& t = across[x];
      out[x] = t.weight[0] * in[t.at[0]] + t.weight[1] * in[t.at[1]] + t.weight[2] * in[t.at[2]] + t.weight[3] * in[t.at[3]];
    }
  }
  for (uint32_t y = 0; y < o.height; ++y) {
    const Taps t = taps(y, g.height);
    const int32_t* r[4];
    for (int j = 0; j < 4; ++j) r[j] = wide.data() + size_t{t.at[j]} * o.width;
    uint8_t* out = o.pixels.data() + size_t{y} * o.width;
    for (uint32_t x = 0; x < o.width; ++x) {
      const int64_t v = int64_t{t.weight[0]} * r[0][x] + int64_t{t.weight[1]} * r[1][x] + int64_t{t.weight[2]} * r[2][x] +
                        int64_t{t.weight[3]} * r[3][x];
      // The weights of both passes multiply to 2^20 per level, so adding 2^19 and shifting by 20
      // rounds; the clamp catches Catmull-Rom overshoot below 0 and above 255.
      out[x] = static_cast<uint8_t>(std::clamp<int64_t>((v + (1 << 19)) >> 20, 0, 255));
    }
  }
  return o;
}

LineImage line_image(const GrayView& page, const TextLine& text) {
  const PixelBox& line = text.box;
  const int32_t w = static_cast<int32_t>(page.width), h = static_cast<int32_t>(page.height);
  // Half the line's height more on either side: page segmentation leaves
  // small marks out of a line's box (a colon or full stop at its end).
  const int32_t side = std::max(1, line.height() / 2);
  // Clamped to the page, so a line at an edge loses its padding there.
  const PixelBox box{std::max(0, line.left - side), std::max(0, line.top - 1), std::min(w, line.right + side),
                     std::min(h, line.bottom + 1)};
  LineImage out;
  if (box.width() <= 0 || box.height() <= 0) return out;
  // Lines up to 13 pixels tall get 6; a 30-pixel line gets 15.
  const int32_t margin = std::max(kMinMargin, line.height() / 2);
  GrayImage cut;
  cut.width = static_cast<uint32_t>(box.width() + 2 * margin);
  cut.height = static_cast<uint32_t>(box.height() + 2 * margin);
  cut.pixels.assign(size_t{cut.width} * cut.height, edge_level(page, box));
  for (int32_t y = box.top; y < box.bottom; ++y)
    std::memcpy(cut.pixels.data() + size_t(y - box.top + margin) * cut.width + static_cast<size_t>(margin),
                page.row(static_cast<uint32_t>(y)) + box.left, static_cast<size_t>(box.width()));
  // Negative when the margin reaches past the page's left or top edge.
  out.left = box.left - margin;
  out.top = box.top - margin;
  out.factor = line_enlargement(text.text_height, uint64_t{page.width} * page.height);
  // Chosen from the block's text height, not this line's box.
  out.image = out.factor > 1 ? enlarged(cut.view(), out.factor) : std::move(cut);
  return out;
}

PixelBox page_box(const LineImage& line, const PixelBox& box) {
  const int32_t k = static_cast<int32_t>(line.factor);
  // Right and bottom round up, left and top down, so the box covers every touched page pixel: with
  // factor 2 and left -6, image x 3 to 8 gives -5 to -2.
  return {line.left + floor_div(box.left, k), line.top + floor_div(box.top, k),
          line.left + floor_div(box.right + k - 1, k), line.top + floor_div(box.bottom + k - 1, k)};
}

}  // namespace kv
