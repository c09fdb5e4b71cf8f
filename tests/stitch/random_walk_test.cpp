// Random scroll walks over a page of distinct rows: down in small and large
// steps, too far, up, pauses. Whatever the walk, the stitched image is the
// page from the first position to the furthest matched one, each row once.
#include <gtest/gtest.h>

#include <random>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv {
namespace {

using testing::Window;
using O = ScrollFrameOutcome;

// What the stitcher must do with distinct rows: a step down that leaves at
// least 8 rows of overlap appends (up to the limit); no step is identical;
// anything else is refused and keeps the reference.
struct Oracle {
  uint32_t reference = 0;
  uint32_t end = 0;  // page rows stitched: first position .. end - 1
  uint64_t captured = 0;
  bool cut = false;  // an append was cut short by the limit

  O step(uint32_t pos, const Window& w, uint64_t max_rows) {
    if (pos == reference) return O::NothingNew;
    if (pos < reference || pos - reference > w.band - 8) return O::TooFast;
    if (captured >= max_rows) return O::HeightLimit;
    const uint64_t d = pos - reference;
    const uint64_t n = std::min(d, max_rows - captured);
    captured += n;
    end += static_cast<uint32_t>(n);
    reference = pos;
    cut = cut || n < d;
    return n < d ? O::HeightLimit : O::Appended;
  }
};

TEST(StitchRandomWalk, NeverADuplicatedOrLostRow) {
  constexpr uint32_t kPageRows = 700;
  constexpr testing::Layout kLayouts[] = {{2, 1, 0, 0, 0}, {2, 1, 0, 8, 0xEE}, {1, 2, 3, 4, 0}, {0, 1, 2, 0, 9}};
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    auto below = [&](uint64_t n) { return static_cast<uint32_t>(rng() % n); };
    Window w;
    w.width = std::array{2u, 3u, 5u, 7u, 9u}[below(5)];
    w.header = below(4);
    w.footer = below(4);
    w.band = 12 + below(29);
    w.fill_distinct(kPageRows);
    const uint64_t max_rows = below(4) == 0 ? w.height() + 1 + below(150) : kMaxStitchRows;
    const testing::Layout layout = kLayouts[below(4)];

    StitchState s(max_rows);
    const uint32_t last = kPageRows - w.band;
    uint32_t pos = below(last / 4);
    const uint32_t first = pos;
    ASSERT_EQ(stitch_pixel_buffer(s, testing::pixels_of(w.rows_at(pos), layout)), O::FirstFrame);
    Oracle oracle{pos, pos + w.band, w.height()};

    for (int i = 0; i < 120; ++i) {
      int64_t next = pos;
      switch (below(10)) {
        case 0: case 1: case 2: case 3: next += 1 + below(w.band / 3); break;      // small step down
        case 4: next += w.band - 8 - below((w.band - 8) / 2); break;               // large step down
        case 5: next += w.band - 7 + below(w.band + 8); break;                      // too far
        case 6: break;                                                              // pause
        case 7: case 8: next -= 1 + below(w.band); break;                           // up
        case 9: next = below(last + 1); break;                                      // jump
      }
      pos = static_cast<uint32_t>(std::clamp<int64_t>(next, 0, last));
      const O want = oracle.step(pos, w, max_rows);
      ASSERT_EQ(stitch_pixel_buffer(s, testing::pixels_of(w.rows_at(pos), layout)), want)
          << "step " << i << " to " << pos;
      ASSERT_EQ(s.captured_rows(), oracle.captured) << "step " << i;
      if (!oracle.cut) {
        ASSERT_TRUE(testing::continues_reference(s)) << "step " << i;
      }
    }
    EXPECT_EQ(testing::finish_rows(s), w.expected(oracle.end, first));
  }
}

}  // namespace
}  // namespace kv
