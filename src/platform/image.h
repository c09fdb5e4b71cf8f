// An immutable, shared bitmap image: its pixel layout (the properties a
// reader needs to find the colour channels) and its bytes. Holding an
// ImageRef retains the image; dropping the last one releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv {

// How alpha is stored in a pixel.
enum AlphaInfo : uint32_t {
  kAlphaNone = 0,
  kAlphaPremultipliedLast = 1,
  kAlphaPremultipliedFirst = 2,
  kAlphaLast = 3,
  kAlphaFirst = 4,
  kAlphaNoneSkipLast = 5,
  kAlphaNoneSkipFirst = 6,
  kAlphaOnly = 7,
};

// Byte order of the components within a pixel word.
enum ByteOrder : uint32_t {
  kByteOrderDefault = 0,
  kByteOrder16Little = 0x1000,
  kByteOrder32Little = 0x2000,
  kByteOrder16Big = 0x3000,
  kByteOrder32Big = 0x4000,
};

struct ImageLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_pixel = 32;
  uint32_t bits_per_component = 8;
  uint32_t alpha_info = kAlphaPremultipliedFirst;
  uint32_t byte_order = kByteOrder32Little;
  size_t bytes_per_row = 0;
};

class Image;
using ImageRef = std::shared_ptr<const Image>;

class Image {
 public:
  // The bytes must hold at least (height - 1) * bytes_per_row + the bytes of
  // one row's pixels; a shorter buffer is a fatal error.
  static ImageRef make(const ImageLayout& layout, std::shared_ptr<const uint8_t[]> bytes, size_t length);
  // The program's own layout: premultiplied B,G,R,A in memory (alpha first,
  // 32-bit little-endian).
  static ImageRef make_bgra(uint32_t width, uint32_t height, size_t bytes_per_row,
                            std::shared_ptr<const uint8_t[]> bytes, size_t length);

  uint32_t width() const { return layout_.width; }
  uint32_t height() const { return layout_.height; }
  uint32_t bits_per_pixel() const { return layout_.bits_per_pixel; }
  uint32_t bits_per_component() const { return layout_.bits_per_component; }
  uint32_t alpha_info() const { return layout_.alpha_info; }
  uint32_t byte_order() const { return layout_.byte_order; }
  size_t bytes_per_row() const { return layout_.bytes_per_row; }
  // The image's own bytes, shared: they live as long as any holder.
  const std::shared_ptr<const uint8_t[]>& shared_bytes() const { return bytes_; }
  const uint8_t* bytes() const { return bytes_.get(); }
  size_t length() const { return length_; }
  bool is_bgra_premultiplied() const {
    return layout_.bits_per_pixel == 32 && layout_.bits_per_component == 8 &&
           layout_.alpha_info == kAlphaPremultipliedFirst && layout_.byte_order == kByteOrder32Little;
  }

 private:
  Image(const ImageLayout& layout, std::shared_ptr<const uint8_t[]> bytes, size_t length)
      : layout_(layout), bytes_(std::move(bytes)), length_(length) {}
  ImageLayout layout_;
  std::shared_ptr<const uint8_t[]> bytes_;
  size_t length_;
};

}  // namespace kv
