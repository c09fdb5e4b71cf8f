// The stitcher's building blocks: row hashes, the texture test, the frame
// conversion, the index of the stitched rows, the search for a frame's
// place in them and the row store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "stitch/bgra_frame.h"
#include "stitch/format_with_commas.h"
#include "stitch/frame_placement.h"
#include "stitch/stitched_row_index.h"
#include "stitch/row_hash.h"
#include "stitch/row_store.h"
#include "page.h"

namespace kv {
namespace {

using testing::Row;

TEST(RowHash, KnownValuesOfWordsAndTailBytes) {
  struct Case {
    std::vector<uint8_t> row;
    uint64_t want;
  } cases[] = {
      {{0, 0, 0, 0xFF}, 0x4d25077f9dcd5758ull},                   // tail bytes only
      {{0, 0, 0, 0xFF, 0, 0, 0, 0xFF}, 0x1a63bd3d3b01b7dfull},    // one word
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0x46ee675785fcc720ull},  // a word then 4 bytes
      {{}, kRowHashBasis},
  };
  for (const auto& c : cases) {
    auto h = hash_rows(c.row, std::max<size_t>(c.row.size(), 1));
    if (c.row.empty()) {
      EXPECT_TRUE(h.empty());
      continue;
    }
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], c.want) << std::hex << h[0];
  }
}

TEST(RowHash, EveryRowOfABlockHashesAsOnItsOwnAndTheRemainderIsIgnored) {
  // Nine rows of 3 pixels (odd width): two blocks of four rows and one alone.
  std::mt19937_64 rng(7);
  const size_t rb = 12;
  std::vector<uint8_t> bytes(9 * rb + 5);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  auto all = hash_rows(bytes, rb);
  ASSERT_EQ(all.size(), 9u);
  for (size_t r = 0; r < 9; ++r) {
    auto one = hash_rows(std::span(bytes).subspan(r * rb, rb), rb);
    EXPECT_EQ(all[r], one.at(0)) << r;
  }
  EXPECT_TRUE(hash_rows(bytes, 0).empty());
  EXPECT_EQ(hash_rows(std::span(bytes).first(rb - 1), rb).size(), 0u);
}

TEST(RowHash, TextureTestLooksAtColourOnly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    bool want;
  } cases[] = {
      {"empty", {}, false},
      {"one pixel", {1, 2, 3, 255}, false},
      {"one colour", {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}, false},
      {"alpha differs", {1, 2, 3, 255, 1, 2, 3, 0, 1, 2, 3, 7}, false},
      {"blue of the lone last pixel", {1, 2, 3, 255, 1, 2, 3, 255, 9, 2, 3, 255}, true},
      {"red of a second pixel", {1, 2, 3, 255, 1, 2, 4, 255}, true},
      {"green in the middle", {1, 2, 3, 0, 1, 2, 3, 0, 1, 0, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}, true},
      {"partial pixel ignored", {1, 2, 3, 255, 1, 2, 3, 255, 9, 9}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_textured_row(c.row), c.want) << c.name;
}

TEST(RowHash, FrameRowDataMatchesThePlainFunctions) {
  // Random rows, some of one colour, at widths that exercise blocks and
  // tails: hashes and texture flags made with the frame agree with
  // hash_rows and is_textured_row row by row.
  std::mt19937_64 rng(11);
  for (uint32_t width : {1u, 2u, 3u, 4u, 5u, 17u}) {
    const uint32_t height = 11;
    std::vector<uint8_t> bytes(size_t{width} * 4 * height);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    for (uint32_t y = 0; y < height; y += 3)
      for (uint32_t x = 1; x < width; ++x) std::memcpy(&bytes[(y * width + x) * 4], &bytes[y * width * 4], 3);
    auto f = BgraFrame::from_rows(testing::frame_bytes(bytes), width, height);
    auto want = hash_rows(bytes, size_t{width} * 4);
    ASSERT_EQ(std::vector<uint64_t>(f.hashes().begin(), f.hashes().end()), want) << width;
    for (uint32_t y = 0; y < height; ++y)
      EXPECT_EQ(f.textured()[y] != 0, is_textured_row({f.row(y), f.row_bytes()})) << width << " row " << y;
  }
}

TEST(FrameConversion, EveryLayoutBecomesOpaqueBgraRows) {
  // Width 7: four pixels at a time, then three alone.
  const std::vector<Row> rows = {testing::distinct_row(7, 1, 0), testing::blank_row(7), testing::distinct_row(7, 2, 0),
                                 testing::distinct_row(7, 3, 0), testing::distinct_row(7, 4, 0)};
  const std::vector<uint8_t> want = testing::join(rows);
  struct Case {
    const char* name;
    testing::Layout layout;
  } cases[] = {
      {"B,G,R,X with padding byte 0 and stride", {2, 1, 0, 8, 0}},
      {"B,G,R,A tight", {2, 1, 0, 0, 255}},
      {"X,R,G,B", {1, 2, 3, 4, 0x11}},
      {"R,G,B,X", {0, 1, 2, 0, 0}},
      {"X,B,G,R", {3, 2, 1, 12, 0x80}},
  };
  for (const auto& c : cases) {
    BgraFrame f = frame_to_bgra_rows(testing::pixels_of(rows, c.layout));
    EXPECT_EQ(f.width(), 7u) << c.name;
    EXPECT_EQ(f.height(), 5u) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(f.bytes().begin(), f.bytes().end()), want) << c.name;
    EXPECT_EQ(std::vector<uint64_t>(f.hashes().begin(), f.hashes().end()), hash_rows(want, 28)) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(f.textured().begin(), f.textured().end()), (std::vector<uint8_t>{1, 0, 1, 1, 1}))
        << c.name;
  }
}

TEST(FrameConversion, ReusesTheBuffersOfAFrameOfTheSameSize) {
  const std::vector<Row> rows(6, testing::distinct_row(5, 9, 0));
  BgraFrame first = frame_to_bgra_rows(testing::pixels_of(rows));
  const uint8_t* bytes = first.bytes().data();
  const uint64_t* hashes = first.hashes().data();
  BgraFrame second = frame_to_bgra_rows(testing::pixels_of(rows, {0, 1, 2, 4, 0}), std::move(first));
  EXPECT_EQ(second.bytes().data(), bytes);
  EXPECT_EQ(second.hashes().data(), hashes);
  EXPECT_EQ(std::vector<uint8_t>(second.bytes().begin(), second.bytes().end()), testing::join(rows));
}

TEST(StitchedRowIndex, FindsRowsOfAHashLatestFirstAsARowByRowSearchWould) {
  // Rows whose hashes repeat a lot, a little and not at all, added in
  // pieces of every size so that the table grows many times; then cut.
  std::mt19937_64 rng(5);
  std::vector<uint64_t> all;
  StitchedRowIndex index;
  while (all.size() < 5000) {
    std::vector<uint64_t> piece(rng() % 300);
    for (auto& h : piece) h = rng() % 3 == 0 ? rng() % 7 : rng() % 3 == 0 ? 100 + rng() % 900 : rng();
    index.append(piece);
    all.insert(all.end(), piece.begin(), piece.end());
  }
  auto check = [&](const char* when) {
    ASSERT_EQ(index.rows(), all.size()) << when;
    for (uint64_t probe : {all[0], all[all.size() / 2], all.back(), uint64_t{3}, uint64_t{555}, uint64_t{1} << 40}) {
      const uint64_t begin = all.size() / 4, end = all.size() - 10;
      std::vector<uint64_t> want;
      for (uint64_t r = end; r-- > begin && want.size() < 16;)
        if (all[r] == probe) want.push_back(r);
      std::vector<uint64_t> got;
      index.for_each_row_with(probe, begin, end, 16, [&](uint64_t r) { got.push_back(r); });
      EXPECT_EQ(got, want) << when << ", hash " << probe;
      EXPECT_EQ(index.occurrences(probe), static_cast<uint32_t>(std::count(all.begin(), all.end(), probe))) << when;
    }
    for (uint64_t r : {uint64_t{0}, all.size() - 1}) EXPECT_EQ(index.hash(r), all[r]) << when;
  };
  check("grown");
  all.resize(3001);
  index.truncate(3001);
  check("cut");
  index.append(std::vector<uint64_t>{3, 3, 3});
  all.insert(all.end(), {3, 3, 3});
  check("grown again");
}

TEST(PlacementSearch, ChecksTheBestVotedPlacesRowByRow) {
  // An image of distinct rows 1000.. with a block of three rows (7, 8, 9)
  // repeated at rows 20 and 40; a frame of 12 rows showing image rows 36 to
  // 47 under a header row and with one changed row.
  std::vector<uint64_t> image;
  for (uint64_t r = 0; r < 60; ++r) image.push_back(1000 + r);
  for (uint64_t r : {20, 40}) image[r] = 7, image[r + 1] = 8, image[r + 2] = 9;
  StitchedRowIndex index;
  index.append(image);

  std::vector<uint64_t> frame = {5};  // the header row
  for (uint64_t r = 36; r < 47; ++r) frame.push_back(image[r]);
  frame[3] = 77;  // image row 38 changed
  std::vector<uint8_t> textured(frame.size(), 1);
  textured[6] = 0;  // image row 41 (hash 8): neither votes nor counts as distinctive

  PlacementSearch search;
  auto found = search.find(index, 0, image.size(), frame, textured, 1, static_cast<uint32_t>(frame.size()));
  EXPECT_EQ(search.textured_rows(), 10u);
  ASSERT_FALSE(found.empty());
  // The true place: frame row 1 is image row 36, so row 0 stands at 35.
  const Placement& best = found[0];
  EXPECT_EQ(best.top, 35);
  EXPECT_EQ(best.votes, 9u);  // 11 band rows, less the changed one and the untextured one
  EXPECT_EQ(best.overlap, 11u);
  EXPECT_EQ(best.matching, 10u);
  EXPECT_EQ(best.distinctive, 7u);  // rows 7 and 9 stand twice in the image
  EXPECT_TRUE(placement_fits(best, 11));
  EXPECT_FALSE(placement_fits(best, 45)) << "less than a quarter of a band of 45 rows overlaps";
  // The repeated block alone votes for the place 20 rows up: too few votes
  // to be checked.
  for (const Placement& p : found) EXPECT_NE(p.top, 15);

  // Only image rows 0 to 44 count: the frame's last two rows fall beyond.
  found = search.find(index, 0, 45, frame, textured, 1, static_cast<uint32_t>(frame.size()));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].top, 35);
  EXPECT_EQ(found[0].overlap, 9u);
  EXPECT_EQ(found[0].matching, 8u);
}

TEST(PlacementSearch, ARepeatedRowVotesOnlyForItsLatestPlaces) {
  // 100 image rows of one textured hash: a frame of 8 such rows finds only
  // the places near the image's end.
  StitchedRowIndex index;
  index.append(std::vector<uint64_t>(100, 42));
  const std::vector<uint64_t> frame(8, 42);
  const std::vector<uint8_t> textured(8, 1);
  PlacementSearch search;
  auto found = search.find(index, 0, 100, frame, textured, 0, 8);
  ASSERT_EQ(found.size(), PlacementSearch::kMaxChecked);
  for (const Placement& p : found) {
    EXPECT_GE(p.top, 100 - static_cast<int64_t>(PlacementSearch::kVotesPerRow) - 8) << p.top;
    EXPECT_EQ(p.distinctive, 0u);
    EXPECT_FALSE(placement_fits(p, 8));
  }
}

TEST(RowStore, GrowsAcrossChunksWithoutMovingRowsAndJoinsOnce) {
  // Rows of just over 1 MiB, so that a chunk holds at most three of them.
  const size_t rb = (size_t{1} << 20) + 4;
  auto row = [&](uint8_t v) { return std::vector<uint8_t>(rb, v); };
  RowStore store(rb);
  std::vector<uint8_t> two = row(1);
  two.resize(2 * rb, 2);
  store.append(two.data(), 2);
  std::vector<const uint8_t*> where = {store.row(0), store.row(1)};
  for (uint8_t v = 3; v <= 10; ++v) {
    store.append(row(v).data(), 1);
    where.push_back(store.row(v - 1));
  }
  ASSERT_EQ(store.rows(), 10u);
  for (uint64_t i = 0; i < 10; ++i) {
    EXPECT_EQ(store.row(i)[0], i + 1) << i;
    EXPECT_EQ(store.row(i)[rb - 1], i + 1) << i;
    EXPECT_EQ(store.row(i), where[i]) << "row " << i << " moved";
  }
  store.truncate(6);
  EXPECT_EQ(store.rows(), 6u);
  for (uint64_t i = 0; i < 6; ++i) EXPECT_EQ(store.row(i), where[i]) << "row " << i << " moved";
  store.append(row(20).data(), 1);
  EXPECT_EQ(store.row(6)[0], 20);

  std::vector<uint8_t> tail = row(30);
  auto joined = store.take_joined(tail);
  const uint8_t want[] = {1, 2, 3, 4, 5, 6, 20, 30};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(joined[i * rb], want[i]) << i;
    EXPECT_EQ(joined[i * rb + rb - 1], want[i]) << i;
  }
  EXPECT_EQ(store.rows(), 0u);
}

TEST(FormatWithCommas, GroupsOfThreeFromTheRight) {
  struct Case {
    uint64_t n;
    const char* want;
  } cases[] = {
      {0, "0"},           {7, "7"},           {999, "999"},
      {1000, "1,000"},    {1234, "1,234"},    {40000, "40,000"},
      {999999, "999,999"}, {1234567, "1,234,567"},
      {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_with_commas(c.n), c.want) << c.n;
}

}  // namespace
}  // namespace kv
