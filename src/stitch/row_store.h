// The stitched rows of a scrolling capture, kept in chunks so that growing
// never copies the rows already held (a capture may reach hundreds of
// megabytes, and rows are added on the main thread while the user scrolls).
// The first chunk fits the first rows exactly; later chunks double, up to
// about 4 MiB each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kv {

class RowStore {
 public:
  RowStore() = default;
  // An empty store of rows of `row_bytes` bytes (at least 1).
  explicit RowStore(size_t row_bytes);

  size_t row_bytes() const { return row_bytes_; }
  uint64_t rows() const { return rows_; }
  // Row i (i < rows()).
  const uint8_t* row(uint64_t i) const;

  // Adds `count` rows that lie one after another from `first`.
  void append(const uint8_t* first, uint64_t count);
  // Keeps the first `count` rows (count <= rows()).
  void truncate(uint64_t count);

  // Every row, then `tail` (whole rows), in one buffer; the store is left
  // empty, and its chunks are freed as they are copied.
  std::shared_ptr<uint8_t[]> take_joined(std::span<const uint8_t> tail);

 private:
  // Chunk memory, mapped with its pages already present where the system
  // allows: appending then costs no page fault per 4 KB.
  struct ChunkFree {
    size_t length;
    void operator()(uint8_t* p) const;
  };
  using ChunkBytes = std::unique_ptr<uint8_t[], ChunkFree>;
  static ChunkBytes allocate(size_t length);
  struct Chunk {
    ChunkBytes bytes;
    uint64_t first_row;
    uint64_t capacity;  // rows
  };
  size_t row_bytes_ = 0;
  uint64_t rows_ = 0;
  std::vector<Chunk> chunks_;
};

}  // namespace kv
