/*
 * Drives one wl_surface through either a wlroots layer surface or an XdgWindow, sizing it from
 * configure events and showing it from a small pool of wl_shm buffers. The constructor commits
 * with no buffer. The layer's on_configure, or the window's size callback, then leads into
 * take_size, which records the size in points, drops buffers of another device size, sets the
 * viewport destination or buffer scale, and calls configured_fn_. Callers then take free_buffer,
 * draw into it and pass it to show, which attaches, damages, asks for a frame callback and
 * commits. on_release clears busy, and on_frame_done runs presented_; shown_, buffers_ and
 * frame_callback_ are shared across these steps.
 */
#include "platform/wayland/layer_surface.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/wayland/xdg_window.h"
#include "platform/wayland/layer_shell_protocol.h"
#include "platform/wayland/shm_memory.h"
#include "platform/wayland/shm_formats.h"
#include "platform/wayland/wayland_display.h"
#include "viewporter-client-protocol.h"

namespace kv {
namespace {

// free_buffer makes no buffer beyond this count; while this many exist and all are busy it returns
// none.
constexpr size_t kMaxBuffers = 3;

}  // namespace

// Rows are packed at 4 bytes a pixel with no padding, e.g. width 100 and y 3 give byte offset
// 1200.
uint8_t* SurfaceBuffer::row(int y) const { return memory->data() + size_t(y) * size_t(width) * 4; }

QImage SurfaceBuffer::image() const {
  // The stride width * 4 matches the one free_buffer gives wl_shm_pool_create_buffer, so the
  // QImage and the compositor read the same pixels.
  return QImage(memory->data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
}

LayerSurface::LayerSurface(WaylandDisplay& display, wl_output* output, const WaylandOutput& info,
                           const LayerSurfaceSpec& spec, std::function<void()> configured, std::function<void()> closed)
    : display_(display), scale_(info.scale()), configured_fn_(std::move(configured)), closed_fn_(std::move(closed)) {
  // One static listener serves every instance; `this` travels as the user data given to
  // add_listener.
  static const zwlr_layer_surface_v1_listener listener = {&LayerSurface::on_configure, &LayerSurface::on_closed};
  const WaylandRegistry& g = display.globals();
  surface_ = wl_compositor_create_surface(g.compositor());
  // Without a viewporter, viewport_ stays null: take_size then falls back to a buffer scale, and
  // show_clear must fill a whole buffer.
  if (g.viewporter()) viewport_ = wp_viewporter_get_viewport(g.viewporter(), surface_);
  if (!spec.takes_input) {
    // An empty input region makes the surface take no pointer input; the region can be destroyed
    // at once because set_input_region copies it.
    wl_region* none = wl_compositor_create_region(g.compositor());
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
  }
  // The window path returns early, so layer_ stays null; set_takes_keyboard, set_place,
  // set_keyboard_interactivity and layer_version all test for that.
  if (spec.window) {
    const bool fixed = !spec.covers_output;
    toplevel_ = std::make_unique<XdgWindow>(
        g.wm_base(), surface_, output,
        fixed ? Size{spec.place.width, spec.place.height} : Size{info.logical.width, info.logical.height}, fixed,
        [this](uint32_t width, uint32_t height) { take_size(width, height); },
        [this] {
          if (closed_fn_) closed_fn_();
        });
    // The first commit carries no buffer: it asks the compositor for the configure that take_size
    // answers.
    wl_surface_commit(surface_);
    display_.flush();
    return;
  }
  layer_ = zwlr_layer_shell_v1_get_layer_surface(g.layer_shell(), surface_, output, spec.layer, spec.name_space);
  zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
  if (spec.covers_output) {
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // With all four edges anchored, size 0,0 leaves both dimensions to the compositor.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
  } else {
    // Anchored top-left, the top and left margins put the surface at place.y, place.x, each
    // rounded to a whole point.
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_size(layer_, uint32_t(std::lround(spec.place.width)),
                                   uint32_t(std::lround(spec.place.height)));
    zwlr_layer_surface_v1_set_margin(layer_, int32_t(std::lround(spec.place.y)), 0, 0,
                                     int32_t(std::lround(spec.place.x)));
  }
  // Over everything, panels and their zones included.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, spec.takes_keyboard ? 1 : 0);
  wl_surface_commit(surface_);
  display_.flush();
}

// The frame callback and viewport go before the surface, and the window or layer role before the
// wl_surface it belongs to; the final flush sends the destroys without waiting for another
// dispatch.
LayerSurface::~LayerSurface() {
  if (frame_callback_) wl_callback_destroy(frame_callback_);
  if (viewport_) wp_viewport_destroy(viewport_);
  toplevel_.reset();
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  wl_surface_destroy(surface_);
  for (auto& b : buffers_)
    if (b->buffer) wl_buffer_destroy(b->buffer);
  if (clear_) wl_buffer_destroy(clear_->buffer);
  display_.flush();
}

// Points times scale, rounded: 301 points at 1.25 is 376.25, giving 376.
int LayerSurface::device_width() const { return int(std::lround(size_.width * scale_)); }
int LayerSurface::device_height() const { return int(std::lround(size_.height * scale_)); }

void LayerSurface::on_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                                uint32_t height) {
  auto* self = static_cast<LayerSurface*>(data);
  // The serial is acknowledged even when the size is then ignored.
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  // A size set by set_place is the surface's from then on: the answers to
  // earlier places only confirm them.
  if (self->own_size_ && self->configured_) return;
  self->take_size(width, height);
}

void LayerSurface::take_size(uint32_t width, uint32_t height) {
  const Size size{double(width), double(height)};
  // The first size is always taken, even one equal to the default size_, so configured_ turns true
  // and configured_fn_ runs.
  const bool first = !configured_;
  if (!first && size == size_) {
    // A window's acknowledged configure takes effect with its next commit:
    // the compositor may wait for it before it shows the window.
    if (toplevel_ && shown_) {
      wl_surface_commit(surface_);
      display_.flush();
    }
    return;
  }
  size_ = size;
  configured_ = true;
  // Buffers of another size are of no more use.
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    // Compares against the device size of the new size_, set just above.
    if ((*it)->width == device_width() && (*it)->height == device_height()) {
      ++it;
      continue;
    }
    if ((*it)->buffer) wl_buffer_destroy((*it)->buffer);
    // shown_ is cleared so it never points at an erased buffer.
    if (shown_ == it->get()) shown_ = nullptr;
    it = buffers_.erase(it);
  }
  // The viewport stretches each buffer to width x height points, so device-pixel buffers fit any
  // scale; without it only a scale within 1e-9 of a whole number above 1 sets a buffer scale (2.0
  // gives 2, while 1.5 sets nothing).
  if (viewport_) {
    wp_viewport_set_destination(viewport_, int32_t(width), int32_t(height));
  } else {
    const int whole = int(std::lround(scale_));
    if (whole > 1 && std::abs(scale_ - whole) < 1e-9 &&
        display_.globals().compositor_version() >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
      wl_surface_set_buffer_scale(surface_, whole);
  }
  // Runs after every size change, not only the first.
  if (configured_fn_) configured_fn_();
}

void LayerSurface::forget_callbacks() {
  configured_fn_ = nullptr;
  closed_fn_ = nullptr;
  // A frame callback still pending destroys itself in on_frame_done but calls nothing.
  presented_ = nullptr;
}

void LayerSurface::on_closed(void* data, zwlr_layer_surface_v1*) {
  auto* self = static_cast<LayerSurface*>(data);
  if (self->closed_fn_) self->closed_fn_();
}

void LayerSurface::set_takes_keyboard(bool takes) {
  if (!layer_) return;  // a window has the keyboard as the compositor gives it
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, takes ? 1 : 0);
  // Before anything is shown, the change waits for the commit in show.
  if (shown_) {
    wl_surface_commit(surface_);
    display_.flush();
  }
}

uint32_t LayerSurface::layer_version() const { return layer_ ? zwlr_layer_surface_v1_get_version(layer_) : 0; }

void LayerSurface::set_keyboard_interactivity(uint32_t mode) {
  if (!layer_) return;
  // On-demand mode exists from version 4; older layer surfaces get exclusive instead.
  if (mode == ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND && layer_version() < 4)
    mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, mode);
}

void LayerSurface::set_place(Rect place) {
  if (!layer_) return;
  own_size_ = true;
  // At least 1 point a side, so a place that rounds down to 0 never asks for size 0.
  const uint32_t w = uint32_t(std::max(std::lround(place.width), 1L)), h = uint32_t(std::max(std::lround(place.height), 1L));
  zwlr_layer_surface_v1_set_size(layer_, w, h);
  zwlr_layer_surface_v1_set_margin(layer_, int32_t(std::lround(place.y)), 0, 0, int32_t(std::lround(place.x)));
  // The compositor gives an anchored surface of a set size that size: it
  // is taken now, so that the next buffer can be of it.
  if (configured_ && !(Size{double(w), double(h)} == size_)) {
    // configured_fn_ is held aside so take_size does not call back into the caller from inside its
    // own set_place; it is put back afterwards.
    const auto configured = std::move(configured_fn_);
    configured_fn_ = nullptr;
    take_size(w, h);
    configured_fn_ = configured;
  }
}

// The rectangle is rounded to whole points and replaces any earlier region, including the empty
// one a surface without input starts with.
void LayerSurface::set_input_area(Rect points) {
  const WaylandRegistry& g = display_.globals();
  wl_region* region = wl_compositor_create_region(g.compositor());
  wl_region_add(region, int32_t(std::lround(points.x)), int32_t(std::lround(points.y)),
                int32_t(std::lround(points.width)), int32_t(std::lround(points.height)));
  wl_surface_set_input_region(surface_, region);
  wl_region_destroy(region);
}

void LayerSurface::commit() {
  wl_surface_commit(surface_);
  display_.flush();
}

void LayerSurface::show_clear() {
  // A 1x1 buffer cannot be stretched without a viewport, so a pool buffer of full device size is
  // zeroed (transparent, premultiplied) and shown with full damage.
  if (!viewport_) {
    SurfaceBuffer* b = free_buffer();
    if (!b) return;
    std::memset(b->memory->data(), 0, b->memory->size());
    show(b, QRect(0, 0, b->width, b->height), {});
    return;
  }
  // The 1x1 buffer is made once and kept outside buffers_, with no release listener; the
  // destination set in take_size stretches its pixel over the surface.
  if (!clear_) {
    auto b = std::make_unique<SurfaceBuffer>();
    b->memory = ShmMemory::make(4);
    if (!b->memory) return;
    std::memset(b->memory->data(), 0, 4);
    b->width = b->height = 1;
    wl_shm_pool* pool = wl_shm_create_pool(display_.globals().shm(), b->memory->fd(), 4);
    b->buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, shm_format::kArgb8888);
    wl_shm_pool_destroy(pool);
    clear_ = std::move(b);
  }
  wl_surface_attach(surface_, clear_->buffer, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, 1, 1);
  commit();
}

// data is the SurfaceBuffer itself, so a release only marks it idle for free_buffer.
void LayerSurface::on_release(void* data, wl_buffer*) { static_cast<SurfaceBuffer*>(data)->busy = false; }

// Reuses the first idle buffer of the current device size. Otherwise it allocates one, returning
// none when three exist, before a positive size, or when shared memory fails; 376x282 pixels need
// 424128 bytes.
SurfaceBuffer* LayerSurface::free_buffer() {
  const int w = device_width(), h = device_height();
  for (auto& b : buffers_)
    if (!b->busy && b->width == w && b->height == h) return b.get();
  if (buffers_.size() >= kMaxBuffers || w <= 0 || h <= 0) return nullptr;
  auto b = std::make_unique<SurfaceBuffer>();
  b->memory = ShmMemory::make(size_t(w) * size_t(h) * 4);
  if (!b->memory) return nullptr;
  b->width = w, b->height = h;
  wl_shm_pool* pool = wl_shm_create_pool(display_.globals().shm(), b->memory->fd(), int32_t(b->memory->size()));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, shm_format::kArgb8888);
  wl_shm_pool_destroy(pool);
  static const wl_buffer_listener listener = {&LayerSurface::on_release};
  wl_buffer_add_listener(b->buffer, &listener, b.get());
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

void LayerSurface::on_frame_done(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<LayerSurface*>(data);
  // A frame callback fires once, so its object is destroyed here.
  wl_callback_destroy(callback);
  self->frame_callback_ = nullptr;
  // presented_ is moved out before the call, so a show made from inside it can set a new one.
  std::function<void()> presented = std::move(self->presented_);
  if (presented) presented();
}

void LayerSurface::show(SurfaceBuffer* buffer, const QRegion& damage, std::function<void()> presented) {
  static const wl_callback_listener listener = {&LayerSurface::on_frame_done};
  // Every other buffer gathers this damage in behind, which a later draw into it must repaint;
  // this buffer is now current, so its own behind is emptied.
  for (auto& b : buffers_)
    if (b.get() != buffer) b->behind += damage;
  buffer->behind = QRegion();
  buffer->ever_drawn = true;
  buffer->busy = true;
  wl_surface_attach(surface_, buffer->buffer, 0, 0);
  for (const QRect& r : damage) wl_surface_damage_buffer(surface_, r.x(), r.y(), r.width(), r.height());
  // A callback that has not fired is dropped, so only the latest show's presented runs; the older
  // presented_ is replaced without being called.
  if (frame_callback_) wl_callback_destroy(frame_callback_);
  frame_callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_callback_, &listener, this);
  presented_ = std::move(presented);
  wl_surface_commit(surface_);
  shown_ = buffer;
  display_.flush();
}

}  // namespace kv
