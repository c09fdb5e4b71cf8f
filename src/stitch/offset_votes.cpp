#include "stitch/offset_votes.h"

#include <bit>

#include "base/fatal.h"

namespace kv {

size_t RowHashIndex::slot(uint64_t hash) const {
  // The low bits of a row hash depend only on the low bits of its words (the
  // multiply carries upward), so spread the whole hash before taking bits.
  return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
}

void RowHashIndex::build(std::span<const uint64_t> hashes, std::span<const uint8_t> textured, uint32_t begin,
                         uint32_t end) {
  if (end > hashes.size() || end > textured.size()) fatal("index over rows the frame lacks");
  // At most half full, so probes stay short.
  const size_t want = std::bit_ceil(std::max<size_t>(16, 2 * size_t{end > begin ? end - begin : 0}));
  if (entries_.size() != want) entries_.resize(want);
  for (Entry& e : entries_) e.count = 0;
  shift_ = 64 - std::countr_zero(want);
  const size_t mask = want - 1;
  for (uint32_t r = begin; r < end; ++r) {
    if (!textured[r]) continue;
    const uint64_t h = hashes[r];
    size_t i = slot(h);
    while (entries_[i].count != 0 && entries_[i].hash != h) i = (i + 1) & mask;
    Entry& e = entries_[i];
    if (e.count == 0) e.hash = h;
    if (e.count < kMaxRowsPerHash) e.rows[e.count++] = r;
  }
}

std::span<const uint32_t> RowHashIndex::rows(uint64_t hash) const {
  if (entries_.empty()) return {};
  const size_t mask = entries_.size() - 1;
  for (size_t i = slot(hash);; i = (i + 1) & mask) {
    const Entry& e = entries_[i];
    if (e.count == 0) return {};
    if (e.hash == hash) return {e.rows, e.count};
  }
}

uint64_t tally_offset_votes(const RowHashIndex& index, std::span<const uint64_t> new_hashes,
                            std::span<const uint8_t> new_textured, uint32_t begin, uint32_t end,
                            std::vector<uint32_t>& votes) {
  if (end > new_hashes.size() || end > new_textured.size()) fatal("votes over rows the frame lacks");
  votes.assign(end > begin ? end - begin : 0, 0);
  uint64_t textured = 0;
  for (uint32_t j = begin; j < end; ++j) {
    if (!new_textured[j]) continue;
    ++textured;
    for (uint32_t r : index.rows(new_hashes[j])) {
      // The index only holds rows below `end`, so r - j < end - begin; a row
      // from an index over a wider band is ignored.
      if (r > j && r - j < votes.size()) ++votes[r - j];
    }
  }
  return textured;
}

std::optional<OffsetVotes> best_offset(std::span<const uint32_t> votes) {
  if (votes.size() < 2) return std::nullopt;
  OffsetVotes best{1, votes[1]};
  for (size_t d = 2; d < votes.size(); ++d) {
    if (votes[d] > best.count) best = {d, votes[d]};
  }
  return best;
}

uint64_t count_matching_rows(std::span<const uint64_t> new_hashes, std::span<const uint64_t> reference_hashes,
                             uint64_t header, uint64_t offset, uint64_t overlap) {
  if (header > new_hashes.size() || overlap > new_hashes.size() - header ||
      header > reference_hashes.size() || offset > reference_hashes.size() - header ||
      overlap > reference_hashes.size() - header - offset)
    fatal("matching rows outside the frames");
  uint64_t m = 0;
  for (uint64_t k = 0; k < overlap; ++k) m += new_hashes[header + k] == reference_hashes[header + offset + k];
  return m;
}

}  // namespace kv
