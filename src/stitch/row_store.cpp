/*
 * Holds fixed-size rows in a list of chunks, each recording its first row and capacity in rows, so
 * rows already held never move. append fills the last chunk and adds a new one only when it is
 * full. row() finds a row's chunk by binary search on first_row. take_joined copies every chunk
 * into one buffer and empties the store. Chunk memory comes from allocate and goes back through
 * ChunkFree, which repeats allocate's length test.
 */
#include "stitch/row_store.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kv {
namespace {

constexpr size_t kChunkBytes = size_t{4} << 20;

}  // namespace

// Large chunks are mapped with their pages already present: one call
// instead of a page fault per 4 KB as the rows are copied in, which is what
// appending on the main thread would otherwise pay. Small chunks, and every
// chunk under AddressSanitizer (which guards only its own heap), come from
// the heap.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_STITCH_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV_STITCH_UNDER_ASAN 1
#endif

namespace {

#if defined(__linux__) && !defined(KV_STITCH_UNDER_ASAN)
constexpr bool kMapChunks = true;
#else
constexpr bool kMapChunks = false;
#endif
constexpr size_t kMapFrom = size_t{256} << 10;

bool mapped(size_t length) { return kMapChunks && length >= kMapFrom; }

}  // namespace

RowStore::ChunkBytes RowStore::allocate(size_t length) {
#if defined(__linux__)
  if (mapped(length)) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) fatal("out of memory for stitched rows");
    return ChunkBytes(static_cast<uint8_t*>(p), ChunkFree{length});
  }
#endif
  return ChunkBytes(new uint8_t[length], ChunkFree{length});
}

void RowStore::ChunkFree::operator()(uint8_t* p) const {
#if defined(__linux__)
  // This is the same test allocate made, so the length stored with the chunk chooses munmap for
  // mapped chunks and delete[] for heap ones.
  if (mapped(length)) {
    munmap(p, length);
    return;
  }
#endif
  delete[] p;
}

RowStore::RowStore(size_t row_bytes) : row_bytes_(row_bytes) {
  if (row_bytes == 0) fatal("rows without bytes");
}

const uint8_t* RowStore::row(uint64_t i) const {
  if (i >= rows_) fatal("stitched row beyond the image");
  auto after = std::upper_bound(chunks_.begin(), chunks_.end(), i,
                                [](uint64_t row, const Chunk& c) { return row < c.first_row; });
  // Since i < rows_, chunks exist and the first one starts at row 0. So upper_bound never returns
  // begin(), and after - 1 is the chunk holding row i.
  const Chunk& c = *(after - 1);
  return c.bytes.get() + (i - c.first_row) * row_bytes_;
}

void RowStore::append(const uint8_t* first, uint64_t count) {
  if (count > 0 && row_bytes_ == 0) fatal("rows appended to a store without a row size");
  while (count > 0) {
    if (chunks_.empty() || rows_ == chunks_.back().first_row + chunks_.back().capacity) {
      const uint64_t cap_rows = std::max<uint64_t>(1, kChunkBytes / row_bytes_);
      // The first chunk takes exactly `count` rows. Later chunks take as many rows as are held so
      // far, capped at cap_rows, or more if one append needs it. With 4000-byte rows, cap_rows is
      // 4194304 / 4000 = 1048: appending 600, then 600, then 10 rows gives chunks of 600, 600 and
      // 1048.
      const uint64_t capacity = std::max(count, std::min(rows_, cap_rows));
      chunks_.push_back({allocate(capacity * row_bytes_), rows_, capacity});
    }
    Chunk& c = chunks_.back();
    const uint64_t at = rows_ - c.first_row;
    const uint64_t n = std::min(count, c.capacity - at);
    std::memcpy(c.bytes.get() + at * row_bytes_, first, n * row_bytes_);
    first += n * row_bytes_;
    rows_ += n;
    count -= n;
  }
}

void RowStore::truncate(uint64_t count) {
  if (count > rows_) fatal("truncating rows the image lacks");
  while (!chunks_.empty() && chunks_.back().first_row >= count) chunks_.pop_back();
  // A kept last chunk may now end past rows_; append fills its free rows before it makes a new
  // chunk.
  rows_ = count;
}

std::shared_ptr<uint8_t[]> RowStore::take_joined(std::span<const uint8_t> tail) {
  const size_t body = rows_ * row_bytes_;
  // The buffer has at least one byte, even when the store and the tail are both empty.
  std::shared_ptr<uint8_t[]> out(new uint8_t[std::max<size_t>(body + tail.size(), 1)]);
  for (Chunk& c : chunks_) {
    // The last chunk may be only partly filled.
    const uint64_t n = std::min(c.capacity, rows_ - c.first_row);
    std::memcpy(out.get() + c.first_row * row_bytes_, c.bytes.get(), n * row_bytes_);
    // Each chunk is freed as soon as it is copied, so the joined buffer never coexists with more
    // than the chunks still to copy.
    c.bytes.reset();
  }
  if (!tail.empty()) std::memcpy(out.get() + body, tail.data(), tail.size());
  chunks_.clear();
  rows_ = 0;
  return out;
}

}  // namespace kv
