// Puts pixels straight into an X window, block by block: the program draws
// a block into memory the server can read (a few small shared-memory
// buffers used in turn, or plain requests where shared memory cannot be
// had) and the server copies it into the window. Nothing the size of the
// window is ever allocated, so a window can be filled without a backing
// store of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace kv {

class PutBuffers;

class WindowPixelWriter {
 public:
  // A writer for `window`, whose visual must hold 32-bit pixels with 8-bit
  // red, green and blue in B,G,R,x order in memory (a depth 24 or 32
  // TrueColor visual on a server that takes images least significant byte
  // first); none otherwise. `visual` is the window's visual id.
  static std::unique_ptr<WindowPixelWriter> make(xcb_connection_t* c, xcb_window_t window, xcb_visualid_t visual);
  // Whether windows of `visual` can have a writer.
  static bool supports(xcb_connection_t* c, xcb_visualid_t visual);
  ~WindowPixelWriter();
  WindowPixelWriter(const WindowPixelWriter&) = delete;
  WindowPixelWriter& operator=(const WindowPixelWriter&) = delete;

  // The most rows of `width` pixels one block holds (at least 1).
  uint32_t rows_per_block(uint32_t width) const;
  // Memory for the next block: `rows` rows of `width` pixels, `width` * 4
  // bytes a row, premultiplied B,G,R,A (the fourth byte is not shown). Its
  // previous contents are undefined. `rows` is at most rows_per_block.
  uint8_t* next_block(uint32_t width, uint32_t rows);
  // Puts the part of the block just filled that starts at (part_x, part_y)
  // and is part_width x part_rows pixels at (x, y) of the window. A block may
  // be put in several parts.
  void put_block(uint32_t part_x, uint32_t part_y, uint32_t part_width, uint32_t part_rows, int32_t x, int32_t y);
  // Sends what is queued.
  void flush();

 private:
  WindowPixelWriter(xcb_connection_t* c, xcb_window_t window, uint8_t depth);

  xcb_connection_t* c_;
  xcb_window_t window_;
  uint8_t depth_;
  xcb_gcontext_t gc_ = 0;
  std::shared_ptr<PutBuffers> buffers_;
  // The block being filled.
  uint32_t width_ = 0, rows_ = 0;
  size_t block_ = 0;
  std::vector<uint8_t> plain_;  // without shared memory
  std::vector<uint8_t> part_;   // one part of it, rows together
};

}  // namespace kv
