#include "platform/x11/window_pixel_writer.h"

#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/shm_segment.h"

namespace kv {

// A few shared-memory blocks of one connection, filled and put in turn.
// Before a block is filled again the server must have read it. They are made on first use
// and kept for the life of the process (the system frees them with it), so
// the next window to fill finds its memory ready.
class PutBuffers {
 public:
  static constexpr size_t kBlocks = 8;
  static constexpr size_t kBlockBytes = 512 * 1024;

  // The buffers of connection `c`; none without shared memory.
  static std::shared_ptr<PutBuffers> of(xcb_connection_t* c) {
    // Kept for the life of the process, for the one GUI connection it has
    // (a new connection gets new buffers).
    static auto* kept = new std::vector<std::shared_ptr<PutBuffers>>;
    for (auto& b : *kept)
      if (b->c_ == c) return b;
    auto made = make(c);
    if (made) kept->push_back(made);
    return made;
  }

  uint8_t* data(size_t block) const { return blocks_[block].data; }
  uint32_t segment(size_t block) const { return blocks_[block].seg; }

  // The next block to fill, once the server is done reading it: each put
  // is followed by a request whose reply says so, awaited only when the
  // block comes round again (by then it is usually there).
  size_t take() {
    const size_t b = next_;
    next_ = (next_ + 1) % blocks_.size();
    if (blocks_[b].in_flight) {
      std::free(xcb_get_input_focus_reply(c_, blocks_[b].read_back, nullptr));
      blocks_[b].in_flight = false;
    }
    return b;
  }
  void mark_put(size_t block) {
    // A later part's reply covers the earlier ones.
    if (blocks_[block].in_flight) xcb_discard_reply(c_, blocks_[block].read_back.sequence);
    blocks_[block].read_back = xcb_get_input_focus(c_);
    blocks_[block].in_flight = true;
  }

 private:
  struct Block {
    uint32_t seg = 0;
    uint8_t* data = nullptr;
    bool in_flight = false;
    xcb_get_input_focus_cookie_t read_back{};
  };

  explicit PutBuffers(xcb_connection_t* c) : c_(c) {}

  static std::shared_ptr<PutBuffers> make(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    std::shared_ptr<PutBuffers> out(new PutBuffers(c));
    for (size_t i = 0; i < kBlocks; ++i) {
      const auto m = attach_new_memory(c, kBlockBytes, [c] {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return !xcb_connection_has_error(c);
      });
      if (!m) return nullptr;
      out->blocks_.push_back({m->seg, m->data, false, {}});
    }
    return out;
  }

  xcb_connection_t* c_;
  std::vector<Block> blocks_;
  size_t next_ = 0;
};

namespace {

// Whether `visual` shows 32-bit B,G,R,x pixels, and its depth.
uint8_t supported_depth(xcb_connection_t* c, xcb_visualid_t visual) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  uint8_t depth = 0;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem && !depth; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !depth; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual) {
          const xcb_visualtype_t& t = *v.data;
          const bool bgrx = (t._class == XCB_VISUAL_CLASS_TRUE_COLOR || t._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                            t.red_mask == 0xff0000 && t.green_mask == 0xff00 && t.blue_mask == 0xff;
          if (bgrx && (d.data->depth == 24 || d.data->depth == 32)) depth = d.data->depth;
          break;
        }
  if (!depth) return 0;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel == 32 ? depth : 0;
  return 0;
}

}  // namespace

bool WindowPixelWriter::supports(xcb_connection_t* c, xcb_visualid_t visual) {
  return c && !xcb_connection_has_error(c) && supported_depth(c, visual) != 0;
}

std::unique_ptr<WindowPixelWriter> WindowPixelWriter::make(xcb_connection_t* c, xcb_window_t window,
                                                           xcb_visualid_t visual) {
  if (!c || xcb_connection_has_error(c) || window == XCB_WINDOW_NONE) return nullptr;
  const uint8_t depth = supported_depth(c, visual);
  if (!depth) return nullptr;
  return std::unique_ptr<WindowPixelWriter>(new WindowPixelWriter(c, window, depth));
}

WindowPixelWriter::WindowPixelWriter(xcb_connection_t* c, xcb_window_t window, uint8_t depth)
    : c_(c), window_(window), depth_(depth), buffers_(PutBuffers::of(c)) {
  gc_ = xcb_generate_id(c_);
  const uint32_t no_exposures = 0;
  xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

WindowPixelWriter::~WindowPixelWriter() {
  if (!xcb_connection_has_error(c_)) {
    xcb_free_gc(c_, gc_);
    xcb_flush(c_);
  }
}

uint32_t WindowPixelWriter::rows_per_block(uint32_t width) const {
  size_t bytes = PutBuffers::kBlockBytes;
  if (!buffers_) {
    // One plain request, header included, within the server's limit.
    const size_t limit = size_t{xcb_get_maximum_request_length(c_)} * 4;
    bytes = std::min(bytes, limit > 64 ? limit - 64 : 0);
  }
  const size_t row = size_t{std::max(width, 1u)} * 4;
  return static_cast<uint32_t>(std::max<size_t>(bytes / row, 1));
}

uint8_t* WindowPixelWriter::next_block(uint32_t width, uint32_t rows) {
  width_ = width;
  rows_ = std::min(rows, rows_per_block(width));
  if (buffers_ && size_t{width} * 4 * rows_ <= PutBuffers::kBlockBytes) {
    plain_.clear();
    block_ = buffers_->take();
    return buffers_->data(block_);
  }
  plain_.resize(size_t{width} * 4 * rows_);
  return plain_.data();
}

void WindowPixelWriter::put_block(uint32_t part_x, uint32_t part_y, uint32_t part_width, uint32_t part_rows, int32_t x,
                                  int32_t y) {
  if (part_x >= width_ || part_y >= rows_) return;
  part_width = std::min(part_width, width_ - part_x);
  part_rows = std::min(part_rows, rows_ - part_y);
  if (part_width == 0 || part_rows == 0) return;
  const auto dx = static_cast<int16_t>(x), dy = static_cast<int16_t>(y);
  if (plain_.empty()) {
    xcb_shm_put_image(c_, window_, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(rows_),
                      static_cast<uint16_t>(part_x), static_cast<uint16_t>(part_y), static_cast<uint16_t>(part_width),
                      static_cast<uint16_t>(part_rows), dx, dy, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      buffers_->segment(block_), 0);
    buffers_->mark_put(block_);
    return;
  }
  // A plain request carries the part's rows back to back.
  const size_t row = size_t{part_width} * 4;
  part_.resize(row * part_rows);
  for (uint32_t r = 0; r < part_rows; ++r)
    std::memcpy(part_.data() + r * row, plain_.data() + (size_t{part_y} + r) * width_ * 4 + size_t{part_x} * 4, row);
  xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(part_width),
                static_cast<uint16_t>(part_rows), dx, dy, 0, depth_, static_cast<uint32_t>(part_.size()), part_.data());
}

void WindowPixelWriter::flush() { xcb_flush(c_); }

}  // namespace kv
