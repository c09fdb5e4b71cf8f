// Random scroll walks over a page of distinct rows: down in small and large
// steps, too far, up, pauses, jumps. Whatever the walk, the stitched image
// is the page from the first position to the furthest placed one, each row
// once.
#include <gtest/gtest.h>

#include <random>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv {
namespace {

using testing::Window;
using O = ScrollFrameOutcome;

// What the stitcher must do with distinct rows: a frame that overlaps the
// stitched page rows by at least 8 rows is placed there, appending the rows
// beyond them (up to the limit); one that does not is refused, and the
// capture is lost until a frame is placed again.
struct Oracle {
  uint32_t first = 0;
  uint32_t end = 0;  // page rows stitched: first .. end - 1
  uint32_t last = 0;  // the position of the last frame taken in
  uint64_t captured = 0;
  bool lost = false;

  O step(uint32_t pos, const Window& w, uint64_t max_rows) {
    if (captured >= max_rows) return O::HeightLimit;
    if (pos == last) return lost ? O::TooFast : O::NothingNew;
    last = pos;
    const int64_t overlap = int64_t{std::min(pos + w.band, end)} - int64_t{std::max(pos, first)};
    if (overlap < 8) {
      lost = true;
      return O::TooFast;
    }
    lost = false;
    const uint64_t reveal = pos + w.band > end ? pos + w.band - end : 0;
    const uint64_t n = std::min(reveal, max_rows - captured);
    captured += n;
    end += static_cast<uint32_t>(n);
    return n < reveal ? O::HeightLimit : n > 0 ? O::Appended : O::NothingNew;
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
    Oracle oracle{pos, pos + w.band, pos, w.height()};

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
      ASSERT_EQ(s.lost(), oracle.lost) << "step " << i;
    }
    EXPECT_EQ(testing::finish_rows(s), w.expected(oracle.end, first));
  }
}

}  // namespace
}  // namespace kv
