// A page of rows seen through a window with a header and a footer, captured
// at chosen scroll positions: the stitched image must be exactly the page
// from its top to the furthest position that was matched, with the header
// and the footer once.
#include <gtest/gtest.h>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv {
namespace {

using testing::Row;
using testing::Window;
using O = ScrollFrameOutcome;

// The window has width 7 (odd: each hash ends with 4 byte steps), a header
// of 3 rows, a band of 30 page rows and a footer of 2 rows.
enum class Shot {
  At,       // the window at page row `pos`
  Sparse,   // ... with all but 3 band rows blank
  Changed,  // ... with window row `a` changed
  Blanked,  // ... with band rows a .. b - 1 blank
  Wider,    // ... one pixel wider
  Taller,   // ... one row taller
};

struct Step {
  Shot shot;
  uint32_t pos;
  O want;
  uint32_t a = 0, b = 0;
};

enum class PageKind { Distinct, RunOfTwelve, PeriodicTop };

struct Case {
  const char* name;
  PageKind page;
  uint64_t max_rows;
  std::vector<Step> steps;
  uint32_t end;  // the page rows 0 .. end - 1 are expected
};

Window make_window(PageKind kind) {
  Window w;
  w.fill_distinct(400);
  if (kind == PageKind::RunOfTwelve) {
    // Twelve equal textured rows: more than the index keeps per hash.
    for (uint32_t n = 40; n < 52; ++n) w.page[n] = testing::distinct_row(w.width, 0, testing::kOther);
  } else if (kind == PageKind::PeriodicTop) {
    // Rows 0..29 repeat every 4 rows.
    for (uint32_t n = 0; n < 30; ++n) w.page[n] = testing::distinct_row(w.width, n % 4, testing::kOther);
  }
  return w;
}

std::vector<Row> shoot(const Window& w, const Step& s) {
  std::vector<Row> rows = w.rows_at(s.pos);
  switch (s.shot) {
    case Shot::At:
      break;
    case Shot::Sparse:
      for (uint32_t i = 0; i < w.band; ++i)
        if (i != 5 && i != 15 && i != 25) rows[w.header + i] = testing::blank_row(w.width);
      break;
    case Shot::Changed:
      rows[s.a] = testing::distinct_row(w.width, 1, testing::kOther);
      break;
    case Shot::Blanked:
      for (uint32_t i = s.a; i < s.b; ++i) rows[w.header + i] = testing::blank_row(w.width);
      break;
    case Shot::Wider:
      for (Row& r : rows) r.insert(r.end(), {1, 2, 3, 255});
      break;
    case Shot::Taller:
      rows.push_back(testing::blank_row(w.width));
      break;
  }
  return rows;
}

// Captures arrive as B,G,R with a padding byte of 0 and padded rows.
constexpr testing::Layout kCapture{2, 1, 0, 16, 0};

TEST(StitchGroundTruth, ScrollSequences) {
  const uint64_t kNoLimit = kMaxStitchRows;
  const Case cases[] = {
      {"small steps", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame}, {Shot::At, 1, O::Appended}, {Shot::At, 3, O::Appended},
        {Shot::At, 6, O::Appended}, {Shot::At, 10, O::Appended}},
       40},
      {"large steps leave 8 rows of overlap", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame}, {Shot::At, 22, O::Appended}, {Shot::At, 44, O::Appended}},
       74},
      {"a step one row too far, then back up a bit", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame},
        {Shot::At, 23, O::TooFast},
        {Shot::At, 25, O::TooFast},
        {Shot::At, 10, O::Appended},
        {Shot::At, 30, O::Appended}},
       60},
      {"scrolling up appends nothing until new rows show", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame},
        {Shot::At, 20, O::Appended},
        {Shot::At, 10, O::NothingNew},
        {Shot::At, 15, O::NothingNew},
        {Shot::At, 20, O::NothingNew},
        {Shot::At, 25, O::Appended}},
       55},
      {"identical frames", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame}, {Shot::At, 0, O::NothingNew}, {Shot::At, 5, O::Appended},
        {Shot::At, 5, O::NothingNew}},
       35},
      {"a one-row change near the bottom", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame},
        {Shot::At, 5, O::Appended},
        {Shot::Changed, 5, O::NothingNew, 3 + 30 - 1},
        {Shot::At, 10, O::Appended}},
       40},
      {"fewer than 4 textured rows", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame}, {Shot::At, 5, O::Appended}, {Shot::Sparse, 5, O::NothingNew},
        {Shot::Sparse, 9, O::NothingNew}, {Shot::At, 10, O::Appended}},
       40},
      {"a run of twelve equal rows", PageKind::RunOfTwelve, kNoLimit,
       {{Shot::At, 0, O::FirstFrame},
        {Shot::At, 10, O::Appended},
        {Shot::At, 20, O::Appended},
        {Shot::At, 30, O::Appended},
        {Shot::At, 40, O::Appended},
        {Shot::At, 45, O::Appended},
        {Shot::At, 50, O::Appended},
        {Shot::At, 60, O::Appended}},
       90},
      // Rows repeating every 4 fit at every fourth place: nothing that
      // overlaps only them is placed, however far it goes.
      {"a start in rows that repeat", PageKind::PeriodicTop, kNoLimit,
       {{Shot::At, 0, O::FirstFrame},
        {Shot::At, 3, O::TooFast},
        {Shot::Blanked, 3, O::TooFast, 23, 27},
        {Shot::At, 6, O::TooFast},
        {Shot::At, 20, O::TooFast}},
       30},
      {"another size", PageKind::Distinct, kNoLimit,
       {{Shot::At, 0, O::FirstFrame},
        {Shot::At, 5, O::Appended},
        {Shot::Wider, 10, O::SizeChanged},
        {Shot::Taller, 10, O::SizeChanged},
        {Shot::At, 10, O::Appended}},
       40},
      // 35 rows at first; 33 + 20 stitched plus 2 footer rows is 55.
      {"the row limit reached exactly", PageKind::Distinct, 55,
       {{Shot::At, 0, O::FirstFrame}, {Shot::At, 20, O::Appended}, {Shot::At, 30, O::HeightLimit},
        {Shot::At, 40, O::HeightLimit}},
       50},
      {"the row limit overshot", PageKind::Distinct, 50,
       {{Shot::At, 0, O::FirstFrame}, {Shot::At, 20, O::HeightLimit}, {Shot::At, 25, O::HeightLimit}},
       45},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Window w = make_window(c.page);
    StitchState s(c.max_rows);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const PixelBuffer pixels = testing::pixels_of(shoot(w, step), kCapture);
      EXPECT_EQ(stitch_pixel_buffer(s, pixels), step.want) << "step " << i;
    }
    const std::vector<Row> want = w.expected(c.end);
    EXPECT_EQ(s.captured_rows(), want.size());
    const std::vector<Row> got = testing::finish_rows(s);
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r) ASSERT_EQ(got[r], want[r]) << "row " << r;
  }
}

}  // namespace
}  // namespace kv
