#include "stitch/row_store.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"

namespace kv {
namespace {

constexpr size_t kChunkBytes = size_t{4} << 20;

}  // namespace

RowStore::RowStore(size_t row_bytes)
    : row_bytes_(row_bytes), rows_per_chunk_(std::max<size_t>(1, kChunkBytes / std::max<size_t>(row_bytes, 1))) {
  if (row_bytes == 0) fatal("rows without bytes");
}

const uint8_t* RowStore::row(uint64_t i) const {
  if (i >= rows_) fatal("stitched row beyond the image");
  return chunks_[i / rows_per_chunk_].get() + (i % rows_per_chunk_) * row_bytes_;
}

void RowStore::append(const uint8_t* first, uint64_t count) {
  if (count > 0 && row_bytes_ == 0) fatal("rows appended to a store without a row size");
  while (count > 0) {
    const uint64_t in_chunk = rows_ % rows_per_chunk_;
    if (in_chunk == 0 && rows_ / rows_per_chunk_ == chunks_.size())
      chunks_.emplace_back(new uint8_t[rows_per_chunk_ * row_bytes_]);
    const uint64_t n = std::min(count, rows_per_chunk_ - in_chunk);
    std::memcpy(chunks_[rows_ / rows_per_chunk_].get() + in_chunk * row_bytes_, first, n * row_bytes_);
    first += n * row_bytes_;
    rows_ += n;
    count -= n;
  }
}

void RowStore::truncate(uint64_t count) {
  if (count > rows_) fatal("truncating rows the image lacks");
  rows_ = count;
  chunks_.resize(rows_per_chunk_ == 0 ? 0 : (rows_ + rows_per_chunk_ - 1) / rows_per_chunk_);
}

std::shared_ptr<uint8_t[]> RowStore::take_joined(std::span<const uint8_t> tail) {
  const size_t body = rows_ * row_bytes_;
  std::shared_ptr<uint8_t[]> out(new uint8_t[std::max<size_t>(body + tail.size(), 1)]);
  size_t at = 0;
  for (auto& chunk : chunks_) {
    const size_t n = std::min(body - at, rows_per_chunk_ * row_bytes_);
    std::memcpy(out.get() + at, chunk.get(), n);
    at += n;
    chunk.reset();
  }
  if (!tail.empty()) std::memcpy(out.get() + at, tail.data(), tail.size());
  chunks_.clear();
  rows_ = 0;
  return out;
}

}  // namespace kv
