#include "ocr/page/page_bands.h"

#include <algorithm>
#include <cstdlib>

namespace kv {
namespace {

// A step between neighbours at least this large is an edge: text, a rule
// or a picture. Anti-aliasing of a flat area stays well below it.
constexpr int kEdgeStep = 40;
// How far a step must run up and down to count as a vertical rule: farther
// than the stems of all but the largest letters reach.
constexpr uint32_t kRuleReach = 32;

// One bit per pixel: a step between it and its left neighbour.
class EdgeRows {
 public:
  explicit EdgeRows(const GrayView& page) : words_((page.width + 63) / 64), bits_(words_ * page.height, 0) {
    for (uint32_t y = 0; y < page.height; ++y) {
      const uint8_t* r = page.row(y);
      uint64_t* out = bits_.data() + size_t{y} * words_;
      for (uint32_t x = 1; x < page.width; ++x)
        if (std::abs(int{r[x]} - int{r[x - 1]}) >= kEdgeStep) out[x / 64] |= uint64_t{1} << (x % 64);
    }
  }
  bool at(uint32_t y, uint32_t x) const { return (bits_[size_t{y} * words_ + x / 64] >> (x % 64)) & 1; }
  // An edge at x or one pixel beside it (a rule that is slightly slanted or
  // anti-aliased).
  bool near(uint32_t y, uint32_t x, uint32_t width) const {
    return at(y, x) || (x > 0 && at(y, x - 1)) || (x + 1 < width && at(y, x + 1));
  }
  const uint64_t* row(uint32_t y) const { return bits_.data() + size_t{y} * words_; }
  size_t words() const { return words_; }

 private:
  size_t words_;
  std::vector<uint64_t> bits_;
};

}  // namespace

std::vector<bool> clear_rows(const GrayView& page, uint32_t reach) {
  std::vector<bool> clear(page.height, true);
  if (page.width == 0 || page.height == 0) return clear;
  const EdgeRows edges(page);
  // A step on a rule has a step beside it in every row for `reach` rows up
  // and down (within the page); a letter's ends before the gap between two
  // lines, however the letters of lines above and below line up.
  auto on_rule = [&](uint32_t y, uint32_t x) {
    const uint32_t from = y >= reach ? y - reach : 0, to = std::min(page.height - 1, y + reach);
    for (uint32_t r = from; r <= to; ++r)
      if (!edges.near(r, x, page.width)) return false;
    return true;
  };
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint64_t* r = edges.row(y);
    for (size_t w = 0; w < edges.words() && clear[y]; ++w) {
      for (uint64_t bits = r[w]; bits; bits &= bits - 1) {
        const uint32_t x = static_cast<uint32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
        if (!on_rule(y, x)) {
          clear[y] = false;
          break;
        }
      }
    }
  }
  return clear;
}

std::vector<uint32_t> band_cuts(const GrayView& page, uint32_t bands) {
  std::vector<uint32_t> cuts;
  if (bands < 2 || page.height < 2 * bands) return cuts;
  const std::vector<bool> clear = clear_rows(page, kRuleReach);
  const uint32_t band = page.height / bands;
  for (uint32_t i = 1; i < bands; ++i) {
    const int64_t want = int64_t{i} * band;
    // Look a third of a band either way, never at or before the last cut.
    const uint32_t from = static_cast<uint32_t>(std::max<int64_t>(cuts.empty() ? 1 : cuts.back() + 1, want - band / 3));
    const uint32_t to = static_cast<uint32_t>(std::min<int64_t>(page.height - 1, want + band / 3));
    int64_t best = -1;
    uint32_t best_run = 0;
    for (uint32_t y = from; y < to;) {
      if (!clear[y]) {
        ++y;
        continue;
      }
      const uint32_t start = y;
      while (y < to && clear[y]) ++y;
      const uint32_t run = y - start;
      const int64_t middle = (int64_t{start} + y) / 2;
      if (run >= 2 && (run > best_run || (run == best_run && std::llabs(middle - want) < std::llabs(best - want)))) {
        best = middle;
        best_run = run;
      }
    }
    if (best > 0) cuts.push_back(static_cast<uint32_t>(best));
  }
  return cuts;
}

}  // namespace kv
