#include "stitch/stitched_row_index.h"

#include <algorithm>
#include <bit>

#include "base/fatal.h"

namespace kv {

size_t StitchedRowIndex::slot(uint64_t hash) const {
  // The low bits of a row hash depend only on the low bits of its words (the
  // multiply carries upward), so spread the whole hash before taking bits.
  return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
}

const StitchedRowIndex::Entry* StitchedRowIndex::find(uint64_t hash) const {
  if (table_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  for (size_t i = slot(hash);; i = (i + 1) & mask) {
    const Entry& e = table_[i];
    if (e.count == 0) return nullptr;
    if (e.hash == hash) return &e;
  }
}

uint32_t StitchedRowIndex::occurrences(uint64_t hash) const {
  const Entry* e = find(hash);
  return e ? e->count : 0;
}

void StitchedRowIndex::rebuild(size_t table_size) {
  table_.assign(table_size, Entry{});
  shift_ = 64 - std::countr_zero(table_size);
  used_ = 0;
  for (uint32_t r = 0; r < hashes_.size(); ++r) add(r);
}

void StitchedRowIndex::add(uint32_t row) {
  const uint64_t h = hashes_[row];
  const size_t mask = table_.size() - 1;
  size_t i = slot(h);
  while (table_[i].count != 0 && table_[i].hash != h) i = (i + 1) & mask;
  Entry& e = table_[i];
  if (e.count == 0) {
    e.hash = h;
    ++used_;
  }
  previous_[row] = e.latest;
  e.latest = row;
  ++e.count;
}

void StitchedRowIndex::append(std::span<const uint64_t> hashes) {
  if (hashes_.size() + hashes.size() >= kNone) fatal("stitched image too tall to index");
  // At most half full, so probes stay short: room for every new row being
  // a new hash.
  const size_t need = 2 * (used_ + hashes.size());
  if (need > table_.size()) rebuild(std::bit_ceil(std::max<size_t>(64, need)));
  const auto first = static_cast<uint32_t>(hashes_.size());
  hashes_.insert(hashes_.end(), hashes.begin(), hashes.end());
  previous_.resize(hashes_.size(), kNone);
  for (uint32_t r = first; r < hashes_.size(); ++r) add(r);
}

void StitchedRowIndex::truncate(uint64_t rows) {
  if (rows > hashes_.size()) fatal("cutting rows the index lacks");
  hashes_.resize(rows);
  previous_.resize(rows);
  // Rows leave the end only once per capture: building anew is simplest.
  rebuild(table_.size());
}

void StitchedRowIndex::clear() { *this = StitchedRowIndex(); }

}  // namespace kv
