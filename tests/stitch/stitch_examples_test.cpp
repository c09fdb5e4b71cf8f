// stitch_scroll_frame on frames of width 2 and height 100 whose rows are all
// distinct and textured: Cn is content row n, H and T rows stay the same in
// both frames.
#include <gtest/gtest.h>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv {
namespace {

using testing::Row;
using O = ScrollFrameOutcome;

Row C(uint32_t n) { return testing::distinct_row(2, n, testing::kContent); }
Row H(uint32_t n) { return testing::distinct_row(2, n, testing::kHeader); }
Row T(uint32_t n) { return testing::distinct_row(2, n, testing::kFooter); }

// H0..H(h-1), C(from)..C(from + count - 1), T0..T(t-1).
std::vector<Row> frame_rows(uint32_t h, uint32_t from, uint32_t count, uint32_t t) {
  std::vector<Row> rows;
  for (uint32_t i = 0; i < h; ++i) rows.push_back(H(i));
  for (uint32_t i = 0; i < count; ++i) rows.push_back(C(from + i));
  for (uint32_t i = 0; i < t; ++i) rows.push_back(T(i));
  return rows;
}
std::vector<Row> content(uint32_t from) { return frame_rows(0, from, 100, 0); }

O stitch(StitchState& s, const std::vector<Row>& rows) { return stitch_scroll_frame(s, testing::frame_of(rows)); }

std::vector<Row> stitched(const StitchState& s) {
  std::vector<Row> rows;
  for (uint64_t i = 0; i < s.stitched_rows(); ++i) rows.emplace_back(s.stitched_row(i), s.stitched_row(i) + s.row_bytes());
  return rows;
}

std::vector<uint64_t> reference_hashes(const StitchState& s) {
  return {s.reference_hashes().begin(), s.reference_hashes().end()};
}

std::vector<uint64_t> hashes_of(const std::vector<Row>& rows) {
  const BgraFrame f = testing::frame_of(rows);
  return {f.hashes().begin(), f.hashes().end()};
}

TEST(StitchExamples, FirstFrameThenPlainScroll) {
  StitchState s;
  EXPECT_EQ(s.captured_rows(), 0u);
  ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
  EXPECT_EQ(s.stitched_rows(), 100u);
  EXPECT_EQ(s.captured_rows(), 100u);
  EXPECT_FALSE(s.footer_rows());
  EXPECT_EQ(s.width(), 2u);
  EXPECT_EQ(s.height(), 100u);
  EXPECT_EQ(s.row_bytes(), 8u);

  ASSERT_EQ(stitch(s, content(10)), O::Appended);
  const FrameMatch& m = s.last_match();
  EXPECT_EQ(m.header, 0u);
  EXPECT_EQ(m.suffix, 0u);
  EXPECT_EQ(s.footer_rows(), 0u);
  EXPECT_EQ(m.band_end, 100u);
  EXPECT_EQ(m.offset, 10u);
  EXPECT_EQ(m.votes, 90u);
  EXPECT_EQ(m.overlap, 90u);
  EXPECT_EQ(m.matching, 90u);
  EXPECT_EQ(stitched(s), frame_rows(0, 0, 110, 0));
  EXPECT_EQ(s.captured_rows(), 110u);
  EXPECT_EQ(reference_hashes(s), hashes_of(content(10)));
}

TEST(StitchExamples, HeaderAndFooterAreLeftOutAndTheFooterComesAtTheEnd) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  ASSERT_EQ(stitch(s, frame_rows(5, 10, 92, 3)), O::Appended);
  const FrameMatch& m = s.last_match();
  EXPECT_EQ(m.header, 5u);
  EXPECT_EQ(m.suffix, 3u);
  EXPECT_EQ(s.footer_rows(), 3u);
  EXPECT_EQ(m.band_end, 97u);
  EXPECT_EQ(m.offset, 10u);
  EXPECT_EQ(m.votes, 82u);
  EXPECT_EQ(m.overlap, 82u);
  EXPECT_EQ(s.stitched_rows(), 107u);
  EXPECT_EQ(s.captured_rows(), 110u);
  EXPECT_EQ(stitched(s), frame_rows(5, 0, 102, 0));
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 102, 3));
  EXPECT_EQ(s.row_bytes(), 0u) << "finishing leaves a new state";
}

TEST(StitchExamples, FramesThatAddNothingLeaveTheStateAlone) {
  std::vector<Row> blank(100, testing::blank_row(2));
  std::vector<Row> three_textured = blank;
  three_textured[10] = C(500), three_textured[50] = C(501), three_textured[90] = C(502);
  struct Case {
    const char* name;
    std::vector<Row> frame;
    O want;
  } cases[] = {
      {"identical", content(10), O::NothingNew},
      {"blank page", blank, O::NothingNew},
      {"three textured rows", three_textured, O::NothingNew},
      {"scrolled back up", content(5), O::TooFast},
      {"one row too far", content(10 + 93), O::TooFast},
      {"far beyond", content(10 + 400), O::TooFast},
      {"another width", std::vector<Row>(100, testing::distinct_row(3, 1, 0)), O::SizeChanged},
      {"another height", frame_rows(0, 20, 99, 0), O::SizeChanged},
  };
  for (const auto& c : cases) {
    StitchState s;
    ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
    ASSERT_EQ(stitch(s, content(10)), O::Appended);
    const auto before = stitched(s);
    const auto ref = reference_hashes(s);
    EXPECT_EQ(stitch(s, c.frame), c.want) << c.name;
    EXPECT_EQ(stitched(s), before) << c.name;
    EXPECT_EQ(reference_hashes(s), ref) << c.name << ": the reference stays";
    EXPECT_EQ(s.captured_rows(), 110u) << c.name;
  }
}

TEST(StitchExamples, TheLargestStepLeavesEightRowsOfOverlap) {
  StitchState s;
  ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
  EXPECT_EQ(stitch(s, content(93)), O::TooFast);
  EXPECT_EQ(s.last_match().overlap, 7u);
  EXPECT_EQ(s.last_match().votes, 7u);
  EXPECT_EQ(stitch(s, content(92)), O::Appended);
  EXPECT_EQ(s.last_match().overlap, 8u);
  EXPECT_EQ(stitched(s), frame_rows(0, 0, 192, 0));
}

TEST(StitchExamples, AOneRowChangeFixesTheFooterButMatchesNothing) {
  StitchState s;
  auto first = content(0);
  ASSERT_EQ(stitch(s, first), O::FirstFrame);
  auto changed = first;
  changed[98] = C(7000);
  EXPECT_EQ(stitch(s, changed), O::TooFast);
  EXPECT_EQ(s.last_match().header, 98u);
  EXPECT_EQ(s.last_match().suffix, 1u);
  EXPECT_EQ(s.last_match().band_end, 99u);
  EXPECT_EQ(s.footer_rows(), 1u);
  EXPECT_EQ(s.stitched_rows(), 99u);
  EXPECT_EQ(s.captured_rows(), 100u);
  EXPECT_EQ(reference_hashes(s), hashes_of(first));
}

TEST(StitchExamples, ARefusedJumpFixesTheFooterAndKeepsTheReference) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  EXPECT_EQ(stitch(s, frame_rows(5, 300, 92, 3)), O::TooFast);
  EXPECT_EQ(s.footer_rows(), 3u);
  EXPECT_EQ(s.stitched_rows(), 97u);
  // Back to a position that overlaps the reference: the rows follow on.
  EXPECT_EQ(stitch(s, frame_rows(5, 50, 92, 3)), O::Appended);
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 142, 3));
}

TEST(StitchExamples, TheLimitOf40000RowsCutsTheLastAppendShort) {
  StitchState s;
  EXPECT_EQ(s.max_rows(), 40000u);
  ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
  uint32_t pos = 0;
  while (s.captured_rows() + 92 <= 39995) {
    pos += 92;
    ASSERT_EQ(stitch(s, content(pos)), O::Appended) << pos;
  }
  pos += static_cast<uint32_t>(39995 - s.captured_rows());
  ASSERT_EQ(stitch(s, content(pos)), O::Appended);
  ASSERT_EQ(s.captured_rows(), 39995u);

  pos += 10;
  EXPECT_EQ(stitch(s, content(pos)), O::HeightLimit);
  EXPECT_EQ(s.captured_rows(), 40000u);
  EXPECT_EQ(reference_hashes(s), hashes_of(content(pos))) << "rows were appended, so the frame is the reference";
  const auto ref = reference_hashes(s);
  EXPECT_EQ(stitch(s, content(pos + 10)), O::HeightLimit);
  EXPECT_EQ(s.captured_rows(), 40000u);
  EXPECT_EQ(reference_hashes(s), ref) << "nothing appended: the reference stays";
  EXPECT_EQ(stitched(s).back(), C(39999));
}

TEST(StitchExamples, AFirstFrameThatIsNotWholeRowsIsRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t width, height;
  } cases[] = {
      {"no width", {}, 0, 4},
      {"no height", {}, 4, 0},
      {"bytes short of the height", std::vector<uint8_t>(8 * 3), 2, 4},
      {"bytes beyond the height", std::vector<uint8_t>(8 * 5), 2, 4},
      {"a partial row", std::vector<uint8_t>(8 * 4 + 3), 2, 4},
  };
  for (const auto& c : cases) {
    StitchState s;
    EXPECT_EQ(stitch_scroll_frame(s, BgraFrame::from_rows(testing::frame_bytes(c.bytes), c.width, c.height)), O::SizeChanged) << c.name;
    EXPECT_EQ(s.row_bytes(), 0u) << c.name;
    EXPECT_EQ(s.captured_rows(), 0u) << c.name;
    EXPECT_FALSE(take_stitched_image(s)) << c.name;
    EXPECT_EQ(stitch(s, content(0)), O::FirstFrame) << c.name;
  }
}

TEST(StitchExamples, FinishingWithoutAChangeGivesTheFirstFrame) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::NothingNew);
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 92, 3));
}

}  // namespace
}  // namespace kv
