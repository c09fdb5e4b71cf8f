// Where a frame's rows stand in the stitched image. Every textured row of
// the frame's band votes for the placements (the image row of the frame's
// row 0) at which a row of the same hash stands in the image; the placements
// with the most votes are then checked row by row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stitch/stitched_row_index.h"

namespace kv {

// One placement and how well the frame fits there. Only the band rows that
// fall on the image's rows [image_begin, image_end) are compared.
struct Placement {
  int64_t top = 0;           // the image row of the frame's row 0
  uint32_t votes = 0;        // textured band rows found at this placement
  uint64_t overlap = 0;      // band rows that fall on the image's rows
  uint64_t matching = 0;     // ... and equal the image row they fall on
  // Counted only where the overlap and the matching rows fit:
  uint64_t distinctive = 0;  // matching rows, textured, found nowhere else in the image
  uint64_t differing = 0;    // overlapping rows, textured, that differ from the image
};

// A placement is taken only when it fits: at least a quarter of the band
// (and 8 rows) overlapping the image, nearly every overlapping row equal (a
// blinking caret or a small animation may differ), and some rows that could
// be nowhere else (not separators, blank lines or repeated blocks alone),
// at least four times as many as the textured rows that differ (a line of
// text that differs says more than a caret would).
// A quarter of the band: a repeated block can fit at the image's end only
// when it fills that much of the view; frames taken on every redraw move
// far less between two frames, and a late frame on a busy machine still
// keeps that much.
inline constexpr uint64_t kMinOverlapRows = 8;
inline constexpr double kMinMatchingShare = 0.85;
inline constexpr uint64_t kMinDistinctiveRows = 4;
inline constexpr uint32_t kMinVotes = 4;

inline bool matching_share_fits(const Placement& p) {
  return static_cast<double>(p.matching) >= kMinMatchingShare * static_cast<double>(p.overlap);
}

// The overlap a placement needs for a band of `band_rows` rows.
inline uint64_t min_overlap_rows(uint64_t band_rows) { return std::max(kMinOverlapRows, (band_rows + 3) / 4); }

inline bool placement_fits(const Placement& p, uint64_t band_rows) {
  return p.overlap >= min_overlap_rows(band_rows) && p.votes >= kMinVotes &&
         p.distinctive >= kMinDistinctiveRows && p.differing * 4 <= p.distinctive && matching_share_fits(p);
}

// Reusable buffers for the search, kept from frame to frame.
class PlacementSearch {
 public:
  // The best-voted placements of the frame's band rows [begin, end), each
  // checked against the image rows [image_begin, image_end), most votes
  // first. A hash that stands on many image rows votes only for its latest
  // few. `textured` is is_textured_row of each frame row, as 0 or 1.
  std::span<const Placement> find(const StitchedRowIndex& image, uint64_t image_begin, uint64_t image_end,
                                  std::span<const uint64_t> hashes, std::span<const uint8_t> textured,
                                  uint32_t begin, uint32_t end);

  // Textured rows of the band in the last search.
  uint64_t textured_rows() const { return textured_; }

  static constexpr uint32_t kVotesPerRow = 16;
  static constexpr size_t kMaxChecked = 16;

 private:
  std::vector<uint32_t> votes_;    // by top + end
  std::vector<uint32_t> touched_;  // indices of votes_ that are not 0
  std::vector<Placement> found_;
  uint64_t textured_ = 0;
};

}  // namespace kv
