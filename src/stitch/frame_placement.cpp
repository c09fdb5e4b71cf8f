#include "stitch/frame_placement.h"

#include <algorithm>

#include "base/fatal.h"

namespace kv {

std::span<const Placement> PlacementSearch::find(const StitchedRowIndex& image, uint64_t image_begin,
                                                 uint64_t image_end, std::span<const uint64_t> hashes,
                                                 std::span<const uint8_t> textured, uint32_t begin, uint32_t end) {
  if (end > hashes.size() || end > textured.size() || image_end > image.rows())
    fatal("placement over rows that are not there");
  found_.clear();
  textured_ = 0;
  if (begin >= end || image_begin >= image_end) return {};

  // A vote for top t lands in votes_[t + end]: a row r of the image and a
  // row j < end of the frame give t = r - j > -end.
  votes_.resize(image_end + end, 0);
  for (uint32_t j = begin; j < end; ++j) {
    if (!textured[j]) continue;
    ++textured_;
    image.for_each_row_with(hashes[j], image_begin, image_end, kVotesPerRow, [&](uint64_t r) {
      const size_t i = r + end - j;
      if (votes_[i]++ == 0) touched_.push_back(static_cast<uint32_t>(i));
    });
  }

  for (uint32_t i : touched_) {
    if (votes_[i] >= kMinVotes) found_.push_back({static_cast<int64_t>(i) - end, votes_[i]});
    votes_[i] = 0;
  }
  touched_.clear();
  std::sort(found_.begin(), found_.end(), [](const Placement& a, const Placement& b) {
    return a.votes != b.votes ? a.votes > b.votes : a.top < b.top;
  });
  if (found_.size() > kMaxChecked) found_.resize(kMaxChecked);

  for (Placement& p : found_) {
    // The band rows that fall on the image's rows.
    const auto first = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(image_begin) - p.top, begin, end));
    const auto last = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(image_end) - p.top, first, end));
    p.overlap = last - first;
    for (uint32_t j = first; j < last; ++j) p.matching += hashes[j] == image.hash(static_cast<uint64_t>(p.top + j));
    // Rows found nowhere else are looked up only where the rest fits.
    if (p.overlap < min_overlap_rows(end - begin) || !matching_share_fits(p)) continue;
    for (uint32_t j = first; j < last; ++j) {
      if (!textured[j]) continue;
      if (hashes[j] != image.hash(static_cast<uint64_t>(p.top + j)))
        ++p.differing;
      else if (image.occurrences(hashes[j]) == 1)
        ++p.distinctive;
    }
  }
  return found_;
}

}  // namespace kv
