// The row hashes of a scrolling capture's stitched image, indexed by hash,
// so that a new frame can find where its rows already stand in what has
// been captured. Rows are only ever added at the end (and, once, cut from
// the end), so each hash keeps its latest row and every row links to the
// row before it with the same hash: the rows nearest the image's end come
// first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kv {

class StitchedRowIndex {
 public:
  uint64_t rows() const { return hashes_.size(); }
  uint64_t hash(uint64_t row) const { return hashes_[row]; }

  // Adds rows with these hashes at the end.
  void append(std::span<const uint64_t> hashes);
  // Keeps the first `rows` rows (rows <= rows()).
  void truncate(uint64_t rows);
  void clear();

  // How many rows of the image have this hash.
  uint32_t occurrences(uint64_t hash) const;

  // Calls fn(row) for rows in [begin, end) that have `hash`, the latest
  // first, at most `limit` of them.
  template <class Fn>
  void for_each_row_with(uint64_t hash, uint64_t begin, uint64_t end, uint32_t limit, Fn&& fn) const {
    const Entry* e = find(hash);
    if (!e) return;
    for (uint32_t r = e->latest; r != kNone && limit > 0; r = previous_[r]) {
      if (r < begin) break;
      if (r >= end) continue;
      fn(uint64_t{r});
      --limit;
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Entry {
    uint64_t hash = 0;
    uint32_t latest = kNone;
    uint32_t count = 0;  // 0: the entry is free
  };
  const Entry* find(uint64_t hash) const;
  size_t slot(uint64_t hash) const;
  void rebuild(size_t table_size);
  void add(uint32_t row);

  std::vector<uint64_t> hashes_;
  std::vector<uint32_t> previous_;  // the row before with the same hash, or kNone
  std::vector<Entry> table_;        // open addressing, at most half full
  size_t used_ = 0;
  unsigned shift_ = 64;
};

}  // namespace kv
