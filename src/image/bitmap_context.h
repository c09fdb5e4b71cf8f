// Offscreen bitmaps of the program's one layout: 8 bits per component,
// premultiplied B,G,R,A in memory, rows of 4 x width bytes, starting
// zero-filled (transparent black). Drawing into them is the drawing layer's
// (bitmap_painter.h); this side only holds the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image.h"

namespace kv {

// Something drawing into a bitmap's bytes. Dropping it ends the drawing, so
// that everything drawn has reached the bytes.
class BitmapDrawing {
 public:
  virtual ~BitmapDrawing() = default;
};

class BitmapContext {
 public:
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  size_t bytes_per_row() const { return size_t{width_} * 4; }
  uint8_t* data() { return data_; }
  // An image of the bitmap as it is now (an attached drawing is ended
  // first); later drawing does not change it.
  ImageRef make_image();

  // The drawing attached to this bitmap, if any; make_image() and the
  // context's end drop it before they read or free the bytes.
  BitmapDrawing* drawing() const { return drawing_.get(); }
  void set_drawing(std::unique_ptr<BitmapDrawing> drawing) { drawing_ = std::move(drawing); }

 private:
  friend std::unique_ptr<BitmapContext> create_bitmap_context(uint32_t, uint32_t);
  friend std::unique_ptr<BitmapContext> create_bitmap_context_with_buffer(uint8_t*, uint32_t, uint32_t);
  BitmapContext(std::unique_ptr<uint8_t[]> owned, uint8_t* data, uint32_t width, uint32_t height);

  std::unique_ptr<uint8_t[]> owned_;  // empty over a caller's buffer
  uint8_t* data_;
  uint32_t width_, height_;
  std::unique_ptr<BitmapDrawing> drawing_;
};

// A bitmap whose storage the context owns; none when the size is empty or
// too large, or the memory cannot be had.
std::unique_ptr<BitmapContext> create_bitmap_context(uint32_t width, uint32_t height);
// A bitmap over the caller's buffer of height x 4 x width bytes (rows of
// 4 x width bytes), which must outlive the context; none as above.
std::unique_ptr<BitmapContext> create_bitmap_context_with_buffer(uint8_t* buffer, uint32_t width, uint32_t height);

}  // namespace kv
