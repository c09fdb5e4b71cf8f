// Finding how far the content moved between two frames: the index of
// reference rows by hash, the votes of the new frame's rows for offsets, the
// winning offset and the count of rows that match at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv {

// Maps a row hash to at most 8 row numbers of the reference frame, in
// ascending order. Rebuilt for every frame; its table is reused.
class RowHashIndex {
 public:
  static constexpr uint32_t kMaxRowsPerHash = 8;

  // Indexes rows begin to end - 1 whose texture flag is set, in ascending
  // order, under their hash; a ninth and later row of one hash is left out.
  void build(std::span<const uint64_t> hashes, std::span<const uint8_t> textured, uint32_t begin, uint32_t end);

  // The rows indexed under `hash`, ascending; empty when there are none.
  std::span<const uint32_t> rows(uint64_t hash) const;

 private:
  struct Entry {
    uint64_t hash;
    uint32_t count;  // 0: the entry is free
    uint32_t rows[kMaxRowsPerHash];
  };
  size_t slot(uint64_t hash) const;
  std::vector<Entry> entries_;
  unsigned shift_ = 63;
};

// For each textured new row j from begin to end - 1, every indexed reference
// row r > j under the same hash adds 1 to votes[r - j]: only content that
// moved up is matched. `votes` is reset to end - begin zeros first. Returns
// the number of textured new rows.
uint64_t tally_offset_votes(const RowHashIndex& index, std::span<const uint64_t> new_hashes,
                            std::span<const uint8_t> new_textured, uint32_t begin, uint32_t end,
                            std::vector<uint32_t>& votes);

struct OffsetVotes {
  uint64_t offset = 0;
  uint32_t count = 0;
  friend bool operator==(const OffsetVotes&, const OffsetVotes&) = default;
};

// The offset from 1 on with the most votes, and its count; on a tie the
// smallest offset wins, so all zeros give (1, 0). Offset 0 is never chosen.
// None for fewer than 2 entries.
std::optional<OffsetVotes> best_offset(std::span<const uint32_t> votes);

// The number of k in 0 to overlap - 1 with
// new_hashes[header + k] == reference_hashes[header + offset + k]. Indices
// outside either list are a fatal error.
uint64_t count_matching_rows(std::span<const uint64_t> new_hashes, std::span<const uint64_t> reference_hashes,
                             uint64_t header, uint64_t offset, uint64_t overlap);

}  // namespace kv
