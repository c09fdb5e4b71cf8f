// One frame of a scrolling capture: tight rows of B,G,R,A pixels, row 0 at
// the top, each row width * 4 bytes, with the row hashes and texture flags
// worked out once, when the frame is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "image/pixel_buffer.h"

namespace kv {

// Leaves new elements uninitialised: a frame buffer is written whole by the
// conversion, and zeroing it first would touch 20 MB more per new buffer.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using FrameBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

class BgraFrame {
 public:
  BgraFrame() = default;

  // A frame over `bytes` as they are, which should hold width * 4 * height
  // bytes; the stitcher refuses a frame of any other length. Hashes and
  // texture flags cover every full row of the bytes.
  static BgraFrame from_rows(FrameBytes bytes, uint32_t width, uint32_t height);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  size_t row_bytes() const { return size_t{width_} * 4; }
  std::span<const uint8_t> bytes() const { return bytes_; }
  // hash_rows(bytes(), row_bytes()).
  std::span<const uint64_t> hashes() const { return hashes_; }
  // is_textured_row of each full row, as 0 or 1.
  std::span<const uint8_t> textured() const { return textured_; }
  // Row r (r < height, and the bytes must hold it).
  const uint8_t* row(uint32_t r) const { return bytes_.data() + size_t{r} * row_bytes(); }

 private:
  friend BgraFrame frame_to_bgra_rows(const PixelBuffer& pixels, BgraFrame&& storage);
  FrameBytes bytes_;
  std::vector<uint64_t> hashes_;
  std::vector<uint8_t> textured_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

// The pixels of a capture as a frame: w * 4 * h bytes in the order blue,
// green, red, alpha, every alpha 255 (the fourth byte of a capture may be
// padding). Rows are converted, hashed and tested for texture in one pass
// over the source. `storage` lends its buffers (a frame the stitcher no
// longer needs), so a steady stream of frames of one size allocates nothing.
// A buffer that breaks the PixelBuffer invariant is a fatal error.
BgraFrame frame_to_bgra_rows(const PixelBuffer& pixels, BgraFrame&& storage = {});

}  // namespace kv
