#include "ocr/page/block_order.h"

#include <algorithm>

namespace kv {
namespace {

// The tallest line of a block: how far from a cut its last (or first) line
// may lie and the block still run across it.
int32_t tallest_line(const TextBlock& b) {
  int32_t h = 0;
  for (const PixelBox& l : b.lines) h = std::max(h, l.height());
  return h;
}

int32_t shared_width(const PixelBox& a, const PixelBox& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left);
}

}  // namespace

int32_t text_height(const TextBlock& block) {
  if (block.lines.empty()) return 0;
  std::vector<int32_t> heights;
  for (const PixelBox& l : block.lines) heights.push_back(l.height());
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

std::vector<TextLine> lines_in_reading_order(const std::vector<std::vector<TextBlock>>& bands,
                                             const std::vector<uint32_t>& cuts) {
  // next[i][a]: the block of band i + 1 that block a of band i runs on in.
  std::vector<std::vector<int>> next(bands.size());
  std::vector<std::vector<bool>> continues(bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    next[i].assign(bands[i].size(), -1);
    continues[i].assign(bands[i].size(), false);
  }
  for (size_t i = 0; i + 1 < bands.size() && i < cuts.size(); ++i) {
    const int32_t cut = static_cast<int32_t>(cuts[i]);
    for (size_t a = 0; a < bands[i].size(); ++a) {
      const TextBlock& above = bands[i][a];
      const int32_t reach = 2 * tallest_line(above);
      if (above.lines.empty() || above.box.bottom < cut - reach) continue;
      int best = -1;
      int32_t best_shared = 0;
      for (size_t b = 0; b < bands[i + 1].size(); ++b) {
        const TextBlock& below = bands[i + 1][b];
        if (continues[i + 1][b] || below.lines.empty() || below.box.top > cut + 2 * tallest_line(below)) continue;
        const int32_t shared = shared_width(above.box, below.box);
        if (2 * shared >= std::min(above.box.width(), below.box.width()) && shared > best_shared) {
          best = static_cast<int>(b);
          best_shared = shared;
        }
      }
      if (best >= 0) {
        next[i][a] = best;
        continues[i + 1][static_cast<size_t>(best)] = true;
      }
    }
  }
  // Each block that continues none is read where the layout put it, with
  // the blocks it runs on in after it.
  std::vector<TextLine> lines;
  for (size_t i = 0; i < bands.size(); ++i)
    for (size_t a = 0; a < bands[i].size(); ++a) {
      if (continues[i][a]) continue;
      for (size_t band = i, block = a;;) {
        const TextBlock& b = bands[band][block];
        const int32_t height = text_height(b);
        for (const PixelBox& l : b.lines) lines.push_back({l, height});
        const int n = next[band][block];
        if (n < 0) break;
        ++band;
        block = static_cast<size_t>(n);
      }
    }
  return lines;
}

}  // namespace kv
