/*
 * Gives flat byte views of an image's pixels, with the offsets of red, green and blue inside each
 * 4-byte pixel. A 32-bit, 8-bit-per-component layout whose byte order channel_offsets_for
 * recognises is shared in place. Any other 8- or 16-bit RGB layout is rewritten by
 * convert_to_premultiplied_bgra into a new premultiplied B,G,R,A buffer. pixel_rgb then reads
 * single pixels from either kind through the recorded offsets and row stride.
 */
#include "image/pixel_buffer.h"

#include <limits>

#include "base/fatal.h"

namespace kv {
namespace {

bool alpha_is_first(uint32_t a) {
  return a == kAlphaPremultipliedFirst || a == kAlphaFirst || a == kAlphaNoneSkipFirst;
}

bool alpha_is_premultiplied(uint32_t a) { return a == kAlphaPremultipliedFirst || a == kAlphaPremultipliedLast; }

bool has_alpha(uint32_t a) {
  return a == kAlphaPremultipliedFirst || a == kAlphaPremultipliedLast || a == kAlphaFirst || a == kAlphaLast;
}

// Converts any 8- or 16-bit-per-component RGB(A) layout into a new buffer
// of premultiplied B,G,R,A; none for a layout that holds no colour.
std::optional<PixelBuffer> convert_to_premultiplied_bgra(const Image& img) {
  const uint32_t bpc = img.bits_per_component();
  const uint32_t a = img.alpha_info();
  if (bpc != 8 && bpc != 16) return std::nullopt;
  if (a == kAlphaOnly) return std::nullopt;
  // Skip-first and skip-last layouts also count 4 components; their padding byte is read in the
  // alpha slot and replaced further down.
  const uint32_t components = a == kAlphaNone ? 3 : 4;
  // Padded layouts such as 8-bit RGB in 32 bits with no alpha fail this test and give none.
  if (img.bits_per_pixel() != components * bpc) return std::nullopt;

  const uint64_t w = img.width(), h = img.height();
  // Keeps the 4-byte-per-pixel output within int64 range; both callers have already returned for a
  // zero height, so the division is by at least 1.
  if (w > std::numeric_limits<int64_t>::max() / 4 / h) fatal("pixel buffer size overflows");
  const size_t length = static_cast<size_t>(w * h * 4);
  std::shared_ptr<uint8_t[]> out(new uint8_t[length]());

  const bool little = img.byte_order() == kByteOrder16Little || img.byte_order() == kByteOrder32Little;
  const uint32_t word_bytes =
      (img.byte_order() == kByteOrder16Little || img.byte_order() == kByteOrder16Big) ? 2 : 4;
  const uint32_t cb = bpc / 8;  // bytes per component
  // Position of component k (0 = first in the pixel's logical order) in
  // memory: byte-order swapping happens within words of word_bytes.
  auto component = [&](const uint8_t* px, uint32_t k) -> uint32_t {
    uint32_t value = 0;
    for (uint32_t b = 0; b < cb; ++b) {
      uint32_t logical = k * cb + b;  // big-endian logical byte index
      uint32_t phys = logical;
      if (little) {
        uint32_t word = logical / word_bytes, in = logical % word_bytes;
        // Little orders reverse the bytes within each word: for 8-bit A,R,G,B in 32-bit little
        // order, logical bytes 0..3 sit at 3,2,1,0, so memory holds B,G,R,A.
        phys = word * word_bytes + (word_bytes - 1 - in);
      }
      value = (value << 8) | px[phys];
    }
    // 16-bit values are scaled to 8 bits with rounding: 65535 gives 255, and 32896 gives 128.
    return cb == 1 ? value : (value + 128) / 257;  // to 8 bits
  };

  const bool first = alpha_is_first(a);
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* src = img.bytes() + y * img.bytes_per_row();
    uint8_t* dst = out.get() + y * w * 4;
    for (uint64_t x = 0; x < w; ++x, src += components * cb, dst += 4) {
      uint32_t r, g, b, al = 255;
      if (components == 3) {
        r = component(src, 0), g = component(src, 1), b = component(src, 2);
      } else if (first) {
        al = component(src, 0), r = component(src, 1), g = component(src, 2), b = component(src, 3);
      } else {
        r = component(src, 0), g = component(src, 1), b = component(src, 2), al = component(src, 3);
      }
      // Padding read in the alpha slot of skip layouts becomes full opacity.
      if (!has_alpha(a)) al = 255;
      if (!alpha_is_premultiplied(a) && al != 255) {
        // Straight alpha is premultiplied with rounding: red 200 at alpha 128 becomes (25600 +
        // 127) / 255 = 100.
        r = (r * al + 127) / 255, g = (g * al + 127) / 255, b = (b * al + 127) / 255;
      }
      dst[0] = static_cast<uint8_t>(b);
      dst[1] = static_cast<uint8_t>(g);
      dst[2] = static_cast<uint8_t>(r);
      dst[3] = static_cast<uint8_t>(al);
    }
  }
  PixelBuffer pb;
  pb.bytes = std::move(out);
  pb.length = length;
  pb.width = w;
  pb.height = h;
  pb.bytes_per_row = w * 4;
  pb.red_offset = 2, pb.green_offset = 1, pb.blue_offset = 0;
  return pb;
}

// The image's own bytes, read in place.
PixelBuffer in_place(const Image& img, ChannelOffsets off) {
  PixelBuffer pb;
  // Holds a share of the image's bytes instead of copying them, and keeps the image's own stride.
  pb.bytes = img.shared_bytes();
  pb.length = img.length();
  pb.width = img.width();
  pb.height = img.height();
  pb.bytes_per_row = img.bytes_per_row();
  pb.red_offset = off.red, pb.green_offset = off.green, pb.blue_offset = off.blue;
  return pb;
}

}  // namespace

// With alpha or padding first, the big-endian bytes are X,R,G,B, so red is at 1; with it last,
// R,G,B,X puts red at 0. The 32-bit little order reverses each word, giving 2,1,0 and 3,2,1. Every
// other byte order, including the 16-bit ones, gives none.
std::optional<ChannelOffsets> channel_offsets_for(uint32_t alpha_info, uint32_t byte_order) {
  const bool first = alpha_is_first(alpha_info);
  const bool last = alpha_info == kAlphaNone || alpha_info == kAlphaPremultipliedLast || alpha_info == kAlphaLast ||
                    alpha_info == kAlphaNoneSkipLast || alpha_info == kAlphaOnly;
  if (!first && !last) return std::nullopt;
  switch (byte_order) {
    case kByteOrderDefault:
    case kByteOrder32Big:
      return first ? ChannelOffsets{1, 2, 3} : ChannelOffsets{0, 1, 2};
    case kByteOrder32Little:
      return first ? ChannelOffsets{2, 1, 0} : ChannelOffsets{3, 2, 1};
    default:
      return std::nullopt;
  }
}

std::optional<PixelBuffer> pixel_buffer_from_image(const ImageRef& image) {
  if (!image || image->width() == 0 || image->height() == 0) return std::nullopt;
  // Reading in place needs exactly one byte per channel in 4-byte pixels; other layouts, and
  // 32-bit ones whose order has no offsets, go to conversion.
  if (image->bits_per_pixel() == 32 && image->bits_per_component() == 8) {
    if (auto off = channel_offsets_for(image->alpha_info(), image->byte_order())) {
      return in_place(*image, *off);
    }
  }
  return convert_to_premultiplied_bgra(*image);
}

std::optional<PixelBuffer> premultiplied_bgra_pixels(const ImageRef& image) {
  if (!image || image->width() == 0 || image->height() == 0) return std::nullopt;
  if (!image->is_bgra_premultiplied()) return convert_to_premultiplied_bgra(*image);
  return in_place(*image, {2, 1, 0});
}

std::optional<Rgb> pixel_rgb(const PixelBuffer& buffer, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || static_cast<uint64_t>(x) >= buffer.width || static_cast<uint64_t>(y) >= buffer.height)
    return std::nullopt;
  // For example, (3, 2) with 40-byte rows is 2 * 40 + 12 = 92. A buffer too short for the pixel is
  // a fatal error, not a miss.
  const uint64_t p = static_cast<uint64_t>(y) * buffer.bytes_per_row + 4 * static_cast<uint64_t>(x);
  if (!buffer.bytes || p + 4 > buffer.length) fatal("pixel read beyond the buffer");
  const uint8_t* px = buffer.bytes.get() + p;
  return Rgb{px[buffer.red_offset], px[buffer.green_offset], px[buffer.blue_offset]};
}

}  // namespace kv
