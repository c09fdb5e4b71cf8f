#include "overlay/draw/blur.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// One box average of radius r along a line of n values `stride` apart;
// `tmp` holds the line's copy.
void box_line(float* v, size_t n, size_t stride, size_t r, std::vector<float>& tmp) {
  tmp.resize(n);
  for (size_t i = 0; i < n; ++i) tmp[i] = v[i * stride];
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  double sum = 0;
  // Window [i - r, i + r]; values outside the line are 0.
  for (size_t j = 0; j <= r && j < n; ++j) sum += tmp[j];
  for (size_t i = 0; i < n; ++i) {
    v[i * stride] = static_cast<float>(sum) * scale;
    if (i + r + 1 < n) sum += tmp[i + r + 1];
    if (i >= r) sum -= tmp[i - r];
  }
}

}  // namespace

BoxWidths boxes_for_gaussian(double sigma) {
  // Widths w and w + 2 mixed so that three passes have variance sigma^2.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  size_t wl = static_cast<size_t>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const size_t wu = wl + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4));
  BoxWidths b{};
  for (int i = 0; i < 3; ++i) b.widths[i] = i < m ? wl : wu;
  return b;
}

void gaussian_blur(std::vector<float>& values, size_t width, size_t height, double sigma) {
  if (!(sigma > 0) || width == 0 || height == 0 || values.size() < width * height) return;
  const BoxWidths boxes = boxes_for_gaussian(sigma);
  std::vector<float> tmp;
  for (size_t w : boxes.widths) {
    const size_t r = (w - 1) / 2;
    if (r == 0) continue;
    for (size_t y = 0; y < height; ++y) box_line(values.data() + y * width, width, 1, r, tmp);
    for (size_t x = 0; x < width; ++x) box_line(values.data() + x, height, width, r, tmp);
  }
}

}  // namespace kv
