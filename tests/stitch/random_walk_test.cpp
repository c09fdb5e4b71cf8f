// Random scroll walks over a page of distinct rows: down in small and large
// steps, too far, up, pauses, jumps. Whatever the walk, the stitched image
// is the page from the first position to the furthest placed one, each row
// once.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv {
namespace {

using testing::Window;
using O = ScrollFrameOutcome;

// What the stitcher must do with distinct rows: a frame that overlaps the
// stitched page rows by a quarter of its band (and 8 rows) is placed there, appending the rows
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
    if (overlap < std::max<int64_t>(8, (w.band + 3) / 4)) {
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

// A page like a document: lines of 6 rows (2 of plain paper, 4 of ink);
// every 11th line a separator (a dashed rule, the same each time) and
// lines 7, 8 and 9 of every 11 a block repeated the same each time; the
// other lines each have their own ink.
std::vector<testing::Row> document_page(uint32_t width, uint32_t rows) {
  std::vector<testing::Row> page;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t line = r / 6, y = r % 6, kind = line % 11;
    if (y < 2 || (kind == 5 && y != 3)) {
      page.push_back(testing::blank_row(width));
    } else if (kind == 5) {
      page.push_back(testing::distinct_row(width, 0, testing::kOther));
    } else {
      const uint32_t id = kind >= 7 && kind <= 9 ? 60000 + kind * 8 : line * 8;
      page.push_back(testing::distinct_row(width, id + y, kind >= 7 && kind <= 9 ? testing::kOther : testing::kContent));
    }
  }
  return page;
}

TEST(StitchRandomWalk, RepeatedContentNeverJoinsOutOfPlaceAndSlowScrollingLosesNothing) {
  // Whatever the walk over a page with repeated separators and blocks, the
  // stitched rows are the page from the first position on, each once; and
  // a slow pass from the top then reaches the page's end. (The repeated
  // block is 18 rows, well under a quarter of a view of at least 140 rows,
  // even when a first move by a whole period makes the footer look larger.)
  constexpr uint32_t kPageRows = 900;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    auto below = [&](uint64_t n) { return static_cast<uint32_t>(rng() % n); };
    Window w;
    w.width = std::array{3u, 5u, 8u}[below(3)];
    w.header = below(4);
    w.footer = below(4);
    w.band = 140 + below(60);
    w.page = document_page(w.width, kPageRows);
    const uint32_t last = kPageRows - w.band;

    StitchState s;
    uint32_t pos = below(last / 4);
    const uint32_t first = pos;
    ASSERT_EQ(stitch_pixel_buffer(s, testing::pixels_of(w.rows_at(pos))), O::FirstFrame);
    auto check_run = [&](const char* when) {
      // Until the footer is known, the first frame's footer is still there.
      const uint64_t end = s.stitched_rows() - (s.footer_rows() ? 0 : w.footer);
      for (uint64_t i = w.header; i < end; ++i) {
        const uint64_t page_row = first + (i - w.header);
        ASSERT_EQ(std::memcmp(s.stitched_row(i), w.page[page_row].data(), s.row_bytes()), 0)
            << when << ": stitched row " << i << " is not page row " << page_row;
      }
    };
    for (int i = 0; i < 150; ++i) {
      int64_t next = pos;
      switch (below(8)) {
        case 0: case 1: case 2: next += 1 + below(w.band / 3); break;  // small step down
        case 3: next += w.band / 2 + below(w.band); break;              // large or too far
        case 4: next += 2 * w.band + below(4 * w.band); break;          // a flick
        case 5: break;                                                   // pause
        case 6: next -= 1 + below(w.band); break;                       // up
        case 7: next = below(last + 1); break;                          // jump
      }
      pos = static_cast<uint32_t>(std::clamp<int64_t>(next, 0, last));
      stitch_pixel_buffer(s, testing::pixels_of(w.rows_at(pos)));
      ASSERT_NO_FATAL_FAILURE(check_run("walk"));
    }
    // Back to the first position, then slowly down to the end.
    for (pos = first;; pos = std::min(last, pos + w.band / 4)) {
      const O o = stitch_pixel_buffer(s, testing::pixels_of(w.rows_at(pos)));
      ASSERT_NE(o, O::TooFast) << "slowly, at " << pos;
      if (pos == last) break;
    }
    EXPECT_EQ(testing::finish_rows(s), w.expected(kPageRows, first));
  }
}

}  // namespace
}  // namespace kv
