/*
 * Allocates or wraps a BGRA byte buffer after checking its size, and snapshots it into an image
 * once any attached drawing has ended.
 */
#include "image/bitmap_context.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace kv {
namespace {

// The drawing layer addresses rows, sizes and byte counts with int and
// ptrdiff_t.
bool size_fits(uint32_t width, uint32_t height) {
  // Example: width 536870911 is the largest allowed, since its row of 4 x width bytes must fit an
  // int; the row times height must fit ptrdiff_t.
  if (width == 0 || height == 0) return false;
  const uint64_t row = uint64_t{width} * 4;
  return width <= static_cast<uint32_t>(std::numeric_limits<int>::max() / 4) &&
         height <= static_cast<uint32_t>(std::numeric_limits<int>::max()) &&
         row * height <= static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

}  // namespace

BitmapContext::BitmapContext(std::unique_ptr<uint8_t[]> owned, uint8_t* data, uint32_t width, uint32_t height)
    : owned_(std::move(owned)), data_(data), width_(width), height_(height) {}

BitmapContext::~BitmapContext() {
  drawing_.reset();  // a drawing must end before its bytes go
}

ImageRef BitmapContext::make_image() {
  // Dropping the drawing first flushes pending painting into the bytes, so the copy includes it;
  // the copy keeps the image independent of later drawing.
  drawing_.reset();
  const size_t length = bytes_per_row() * height_;
  std::shared_ptr<uint8_t[]> copy(new uint8_t[length]);
  std::memcpy(copy.get(), data_, length);
  return Image::make_bgra(width_, height_, bytes_per_row(), std::move(copy), length);
}

std::unique_ptr<BitmapContext> create_bitmap_context(uint32_t width, uint32_t height) {
  if (!size_fits(width, height)) return nullptr;
  // The trailing () zero-fills the allocation, giving transparent black; nothrow turns a failed
  // allocation into null instead of an exception.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t{width} * 4 * height]());
  if (!bytes) return nullptr;  // the memory could not be had
  uint8_t* data = bytes.get();
  return std::unique_ptr<BitmapContext>(new BitmapContext(std::move(bytes), data, width, height));
}

std::unique_ptr<BitmapContext> create_bitmap_context_with_buffer(uint8_t* buffer, uint32_t width, uint32_t height) {
  if (!buffer || !size_fits(width, height)) return nullptr;
  return std::unique_ptr<BitmapContext>(new BitmapContext(nullptr, buffer, width, height));
}

}  // namespace kv
