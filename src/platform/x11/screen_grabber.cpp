#include "platform/x11/screen_grabber.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "platform/x11/page_prefault.h"
#include "platform/x11/shm_pool.h"
#include "platform/x11/shm_segment.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

// A grab is cut into strips of about this many bytes, all requested at
// once: while the server copies one strip we convert the one before,
// still warm in the cache. One request of the whole area would leave the
// conversion as a second full pass after the server's.
constexpr size_t kStripBytes = size_t{4} << 20;

// X coordinates and sizes are 16-bit.
constexpr int64_t kMaxSide = 32767;

// Free segments a connection keeps for the next grabs (one per display of
// a usual desk), besides those that images hold.
constexpr size_t kKeptSegments = 2;

// Strips of `r` whose rows are `row_bytes` long in the server's layout.
std::vector<PixelRect> strips_of(const PixelRect& r, size_t row_bytes) {
  const int64_t rows = std::max<int64_t>(1, static_cast<int64_t>(kStripBytes / row_bytes));
  std::vector<PixelRect> out;
  for (int64_t y = 0; y < r.height; y += rows) out.push_back({r.x, r.y + y, r.width, std::min(rows, r.height - y)});
  return out;
}

// The conversion of the root window's pixels, when we can read them: a
// TrueColor visual whose pixels PixelConverter knows.
std::optional<PixelConverter> root_converter(const XConnection& conn) {
  const xcb_setup_t* setup = xcb_get_setup(conn.get());
  const xcb_screen_t* screen = conn.screen();
  SourcePixelFormat f;
  f.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  bool known_depth = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth != screen->root_depth) continue;
    f.bits_per_pixel = it.data->bits_per_pixel;
    f.scanline_pad = it.data->scanline_pad;
    known_depth = true;
  }
  if (!known_depth) return std::nullopt;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != screen->root_depth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      // A DirectColor or palette visual shows its pixels through a colour
      // map that clients may change at any time: no fixed conversion.
      if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return std::nullopt;
      f.red_mask = v.data->red_mask;
      f.green_mask = v.data->green_mask;
      f.blue_mask = v.data->blue_mask;
      return PixelConverter::make(f);
    }
  }
  return std::nullopt;
}

}  // namespace

ScreenGrabber::ScreenGrabber(std::string display, std::chrono::milliseconds reply_timeout)
    : display_(std::move(display)), timeout_(reply_timeout) {}

ScreenGrabber::~ScreenGrabber() { disconnect(); }

void ScreenGrabber::disconnect() {
  // Free segments are unmapped with the pool; images keep theirs. The
  // server lets go of all of them with the connection.
  pool_.reset();
  conn_.reset();
  converter_.reset();
  shm_usable_ = false;
}

void ScreenGrabber::release_memory() {
  if (pool_ && conn_) pool_->trim(*conn_, 0);
}

bool ScreenGrabber::connect() {
  if (conn_ && conn_->broken()) disconnect();
  if (conn_) return true;
  conn_ = XConnection::open(display_);
  if (!conn_) return false;
  converter_ = root_converter(*conn_);
  // Asking for the extension here, against the deadline, spares the first
  // shared-memory request a blocking query.
  xcb_prefetch_extension_data(conn_->get(), &xcb_shm_id);
  if (!conn_->sync(XConnection::Clock::now() + timeout_)) {
    disconnect();
    return false;
  }
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn_->get(), &xcb_shm_id);
  shm_usable_ = shm && shm->present;
  if (shm_usable_) pool_ = std::make_shared<ShmPool>();
  return true;
}

ImageRef ScreenGrabber::grab(const PixelRect& area) {
  if (area.empty() || area.width > kMaxSide || area.height > kMaxSide) return nullptr;
  if (!connect() || !converter_) return nullptr;
  const auto deadline = XConnection::Clock::now() + timeout_;
  const xcb_screen_t* screen = conn_->screen();
  const PixelRect inside = intersect(area, {0, 0, screen->width_in_pixels, screen->height_in_pixels});
  if (inside.empty()) return nullptr;

  ImageRef image;
  if (shm_usable_) {
    bool shm_failed = false;
    image = grab_into_segment(area, inside, deadline, &shm_failed);
    if (shm_failed && !conn_->broken()) shm_usable_ = false;
  }
  // Shared memory refused (a remote server, a segment it cannot attach):
  // plain requests from now on, on this connection.
  if (!image && !conn_->broken()) image = grab_into_buffer(area, inside, deadline);
  if (conn_->broken()) {
    disconnect();
    return nullptr;
  }
  if (pool_) pool_->trim(*conn_, kKeptSegments);
  conn_->discard_events();
  return image;
}

ImageRef ScreenGrabber::grab_into_segment(const PixelRect& area, const PixelRect& inside, Deadline deadline,
                                          bool* shm_failed) {
  const size_t stride = static_cast<size_t>(area.width) * 4;
  const size_t length = stride * static_cast<size_t>(area.height);
  bool new_segment = false;
  std::unique_ptr<ShmSegment> segment = pool_->take(*conn_, length, deadline, &new_segment);
  if (!segment) {
    *shm_failed = true;
    return nullptr;
  }
  // A new segment's pages are mapped in from its far end while the server
  // fills it (the first capture, or one after the memory was given back).
  std::atomic<size_t> filled{0};
  std::optional<BackwardPrefault> prefault;
  if (new_segment) prefault.emplace(segment->data(), length, filled);
  uint8_t* data = segment->data();
  const PixelConverter& convert = *converter_;
  const size_t width = static_cast<size_t>(inside.width);
  const size_t src_stride = convert.source_stride(width);
  bool ok = false;
  if (inside == area && convert.bytes_per_pixel() == 4 && src_stride == stride) {
    // The usual case: the server writes into the image's own memory, and
    // each strip is converted in place while the server fills the next.
    ok = grab_shm(area, *segment, deadline, [&](int64_t row, int64_t rows) {
      uint8_t* p = data + static_cast<size_t>(row) * stride;
      filled.store(static_cast<size_t>(row + rows) * stride, std::memory_order_relaxed);
      convert.copy_rows_opaque(p, stride, p, stride, width, static_cast<size_t>(rows));
    });
  } else {
    // Partly beyond the root (black there), or pixels of another size: the
    // server writes into a second segment, converted from there.
    if (inside != area) fill_opaque_black(data, stride, 0, 0, area.width, area.height);
    uint8_t* dst =
        data + static_cast<size_t>(inside.y - area.y) * stride + static_cast<size_t>(inside.x - area.x) * 4;
    std::unique_ptr<ShmSegment> source =
        pool_->take(*conn_, src_stride * static_cast<size_t>(inside.height), deadline);
    ok = source && grab_shm(inside, *source, deadline, [&](int64_t row, int64_t rows) {
           const size_t r = static_cast<size_t>(row);
           convert.copy_rows_opaque(source->data() + r * src_stride, src_stride, dst + r * stride, stride, width,
                                    static_cast<size_t>(rows));
         });
    if (source && !conn_->broken()) pool_->put_back(std::move(source));
  }
  prefault.reset();
  if (!ok) {
    // After a timeout the server may still write into a segment: it goes
    // with the connection. After an error it can serve again.
    if (!conn_->broken()) {
      pool_->put_back(std::move(segment));
      *shm_failed = true;
    }
    return nullptr;
  }
  return Image::make_bgra(static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height), stride,
                          pool_->share(std::move(segment)), length);
}

ImageRef ScreenGrabber::grab_into_buffer(const PixelRect& area, const PixelRect& inside, Deadline deadline) {
  const size_t stride = static_cast<size_t>(area.width) * 4;
  const size_t length = stride * static_cast<size_t>(area.height);
  std::shared_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
  if (!bytes) return nullptr;
  if (inside != area) fill_opaque_black(bytes.get(), stride, 0, 0, area.width, area.height);
  uint8_t* dst =
      bytes.get() + static_cast<size_t>(inside.y - area.y) * stride + static_cast<size_t>(inside.x - area.x) * 4;
  if (!grab_plain(inside, dst, stride, deadline)) return nullptr;
  return Image::make_bgra(static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height), stride,
                          std::move(bytes), length);
}

template <typename StripDone>
bool ScreenGrabber::grab_shm(const PixelRect& inside, ShmSegment& segment, Deadline deadline, StripDone&& strip_done) {
  xcb_connection_t* c = conn_->get();
  const size_t stride = converter_->source_stride(static_cast<size_t>(inside.width));
  const std::vector<PixelRect> parts = strips_of(inside, stride);
  // The strips together show one moment, as one request would: nobody
  // draws between them.
  const bool hold_server = parts.size() > 1;
  if (hold_server) xcb_grab_server(c);
  std::vector<unsigned> sequences;
  sequences.reserve(parts.size());
  for (const auto& p : parts) {
    const size_t offset = static_cast<size_t>(p.y - inside.y) * stride;
    sequences.push_back(xcb_shm_get_image(c, conn_->root(), static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
                                          static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height), ~0u,
                                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id(), static_cast<uint32_t>(offset))
                            .sequence);
  }
  if (hold_server) xcb_ungrab_server(c);
  xcb_flush(c);
  for (size_t i = 0; i < parts.size(); ++i) {
    auto reply = conn_->wait<xcb_shm_get_image_reply_t>(sequences[i], deadline);
    if (!reply) {
      for (size_t j = i + 1; j < parts.size(); ++j) xcb_discard_reply(c, sequences[j]);
      return false;
    }
    strip_done(parts[i].y - inside.y, parts[i].height);
  }
  return true;
}

bool ScreenGrabber::grab_plain(const PixelRect& inside, uint8_t* dst, size_t dst_stride, Deadline deadline) {
  xcb_connection_t* c = conn_->get();
  const size_t src_stride = converter_->source_stride(static_cast<size_t>(inside.width));
  const std::vector<PixelRect> parts = strips_of(inside, src_stride);
  const bool hold_server = parts.size() > 1;
  if (hold_server) xcb_grab_server(c);
  std::vector<unsigned> sequences;
  sequences.reserve(parts.size());
  for (const auto& p : parts)
    sequences.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, conn_->root(), static_cast<int16_t>(p.x),
                                      static_cast<int16_t>(p.y), static_cast<uint16_t>(p.width),
                                      static_cast<uint16_t>(p.height), ~0u)
                            .sequence);
  if (hold_server) xcb_ungrab_server(c);
  xcb_flush(c);
  for (size_t i = 0; i < parts.size(); ++i) {
    auto reply = conn_->wait<xcb_get_image_reply_t>(sequences[i], deadline);
    const size_t rows = static_cast<size_t>(parts[i].height);
    if (!reply || static_cast<size_t>(xcb_get_image_data_length(reply.get())) < src_stride * rows) {
      for (size_t j = i + 1; j < parts.size(); ++j) xcb_discard_reply(c, sequences[j]);
      return false;
    }
    const size_t row = static_cast<size_t>(parts[i].y - inside.y);
    converter_->copy_rows_opaque(xcb_get_image_data(reply.get()), src_stride, dst + row * dst_stride, dst_stride,
                                 static_cast<size_t>(parts[i].width), rows);
  }
  return true;
}

}  // namespace kv
