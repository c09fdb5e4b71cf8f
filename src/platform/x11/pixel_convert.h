// Turning the X server's TrueColor pixels into the program's opaque B,G,R,A
// rows. A pixel is 8, 16, 24 or 32 bits in the server's byte order; each
// colour is a run of bits somewhere in it, and colours of other widths
// than 8 bits (5-6-5, 10-10-10, ...) are scaled to 8 bits, so that full
// intensity stays 255 and none stays 0. Bits outside the colours (the
// fourth byte of a 24-bit visual is undefined, often 0) are ignored: alpha
// is always written as 255, in the same pass as the copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

// A TrueColor pixel as the server stores it in an image: where each colour
// lives in the pixel value, the pixel's size, how rows are padded, and how
// the server orders the bytes of a pixel.
struct SourcePixelFormat {
  uint32_t red_mask = 0xff0000;
  uint32_t green_mask = 0x00ff00;
  uint32_t blue_mask = 0x0000ff;
  uint8_t bits_per_pixel = 32;
  uint8_t scanline_pad = 32;  // each row is a multiple of this many bits
  bool msb_first = false;     // image byte order: most significant byte first
};

class PixelConverter {
 public:
  // A converter for `format`, or none when it cannot be read: a pixel that
  // is not 8, 16, 24 or 32 bits, a row pad that is not 8, 16, 32 or 64
  // bits, or a colour mask that is empty, not one run of bits, wider than
  // 16 bits, beyond the pixel or overlapping another.
  static std::optional<PixelConverter> make(const SourcePixelFormat& format);

  const SourcePixelFormat& format() const { return format_; }
  size_t bytes_per_pixel() const { return format_.bits_per_pixel / 8u; }
  // The bytes of one source row of `width` pixels, padding included.
  size_t source_stride(size_t width) const;

  // Copies `rows` rows of `width` pixels from the server's layout into
  // B,G,R,A with alpha 255. Strides are in bytes. The source and
  // destination may be the same bytes (conversion in place) when a source
  // pixel is 4 bytes, but must not otherwise overlap.
  void copy_rows_opaque(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, size_t width,
                        size_t rows) const;

 private:
  enum class Kind {
    NativeBgrx,     // 32-bit x,r,g,b words in host order: alpha set
    Bytes,          // 24 or 32 bits, every colour 8 bits wide: shifted out
    PixelTable,     // 8 or 16 bits: each pixel value looked up whole
    ChannelTables,  // 24 or 32 bits, some colour of another width than 8
                    // bits: each colour looked up
  };
  struct Channel {
    int shift = 0;
    uint32_t max = 0;  // the colour's largest value, after the shift
  };
  PixelConverter() = default;

  SourcePixelFormat format_;
  Kind kind_ = Kind::Bytes;
  std::array<Channel, 3> channels_{};  // blue, green, red: their order in memory
  // PixelTable: the B,G,R,A word of every pixel value. ChannelTables: for
  // blue, green and red in turn, the word's bits of every value of the
  // colour (max + 1 entries each; red's carry the alpha).
  std::vector<uint32_t> table_;
};

// Fills `rows` rows of `width` pixels with opaque black, starting at pixel
// (x, y) of a B,G,R,A buffer.
void fill_opaque_black(uint8_t* dst, size_t dst_stride, size_t x, size_t y, size_t width, size_t rows);

}  // namespace kv
