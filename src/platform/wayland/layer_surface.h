// One surface of ours on a layer of one output (wlroots layer-shell),
// shown from wl_shm buffers in device pixels: with a viewport (or a buffer
// scale where there is none and the scale is whole) a buffer of the
// output's pixels covers the surface's points exactly, at any scale. Where
// the compositor has no layer shell it is a window instead (xdg_window.h).
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry.h"
#include "platform/wayland/output_layout.h"

struct wl_buffer;
struct wl_callback;
struct wl_output;
struct wl_surface;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace kv {

class XdgWindow;
class ShmMemory;
class WaylandDisplay;

struct LayerSurfaceSpec {
  uint32_t layer = 3;  // zwlr_layer_shell_v1 layers: 3 overlay, 2 top
  const char* name_space = "kestrovin";
  // Covering the whole output; otherwise `place` (points from the output's
  // top-left corner).
  bool covers_output = true;
  Rect place;
  bool takes_keyboard = false;
  bool takes_input = true;  // false: clicks and the wheel pass through
  // An ordinary window instead of a layer surface: fullscreen on the
  // output when it covers it, else of the place's size wherever the
  // compositor puts it. The compositor gives it the keyboard as it likes.
  bool window = false;
};

// Memory the compositor shows: a buffer of one size, and whether the
// compositor still reads it.
struct SurfaceBuffer {
  std::unique_ptr<ShmMemory> memory;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;
  bool busy = false;
  // What changed in the frames shown since this buffer was last drawn
  // (device pixels): it is behind by that much.
  QRegion behind;
  bool ever_drawn = false;
  uint8_t* row(int y) const;
  // The buffer's pixels as a QImage (premultiplied B,G,R,A; no copy).
  QImage image() const;
};

class LayerSurface {
 public:
  // Makes the surface on `output` (a wl_output of the display) and commits
  // it without a buffer; `configured` runs once the compositor has given it
  // its size, `closed` when the compositor will not show it any more.
  LayerSurface(WaylandDisplay& display, wl_output* output, const WaylandOutput& info, const LayerSurfaceSpec& spec,
               std::function<void()> configured, std::function<void()> closed);
  ~LayerSurface();
  LayerSurface(const LayerSurface&) = delete;
  LayerSurface& operator=(const LayerSurface&) = delete;

  wl_surface* surface() const { return surface_; }
  bool configured() const { return configured_; }
  // Its size in points, as configured, and in device pixels.
  Size size() const { return size_; }
  int device_width() const;
  int device_height() const;
  double scale() const { return scale_; }

  // Asks for the keyboard (exclusively) or gives it up; takes effect with
  // the next commit, made now when the surface shows already.
  void set_takes_keyboard(bool takes);
  // The layer shell's version of this surface (4 and later have the
  // keyboard on demand); 0 for a window.
  uint32_t layer_version() const;
  // The keyboard interactivity itself (zwlr_layer_surface_v1: 0 none,
  // 1 exclusive, 2 on demand), with the next commit.
  void set_keyboard_interactivity(uint32_t mode);

  // For a surface at a place of its own (not covering the output): a new
  // place (points from the output's top-left corner, whole points), its
  // size taken at once (buffers of another size are dropped), with the
  // next commit; so a buffer drawn for the new size shows at the new place
  // in one frame.
  void set_place(Rect place);
  // Only these points of the surface take clicks, from the next commit.
  void set_input_area(Rect points);
  // Commits what was set.
  void commit();
  // Shows nothing: one clear pixel stretched over the whole surface (a
  // full buffer where the compositor cannot stretch), for a surface that
  // only takes clicks.
  void show_clear();

  // A buffer the compositor is done with (made when every one is busy);
  // none when memory cannot be had.
  SurfaceBuffer* free_buffer();
  // The buffer last shown; none before the first.
  SurfaceBuffer* shown_buffer() const { return shown_; }
  // Shows `buffer`, of which `damage` (device pixels) changed; every other
  // buffer falls behind by it. `presented` runs once the compositor has
  // shown the frame (its frame callback).
  void show(SurfaceBuffer* buffer, const QRegion& damage, std::function<void()> presented);
  // Whether a frame shown has not been presented yet.
  bool waiting_for_frame() const { return frame_callback_ != nullptr; }
  bool is_window() const { return toplevel_ != nullptr; }
  // Nothing more is told to the callers' callbacks (the surface outlives
  // its caller for a moment).
  void forget_callbacks();

 private:
  static void on_configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height);
  void take_size(uint32_t width, uint32_t height);
  static void on_closed(void* data, zwlr_layer_surface_v1*);
  static void on_frame_done(void* data, wl_callback*, uint32_t);
  static void on_release(void* data, wl_buffer*);

  WaylandDisplay& display_;
  double scale_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  std::unique_ptr<XdgWindow> toplevel_;
  wp_viewport* viewport_ = nullptr;
  wl_callback* frame_callback_ = nullptr;
  std::function<void()> configured_fn_, closed_fn_, presented_;
  bool configured_ = false;
  bool own_size_ = false;  // set by set_place, not by the compositor
  Size size_;
  std::vector<std::unique_ptr<SurfaceBuffer>> buffers_;
  SurfaceBuffer* shown_ = nullptr;
  std::unique_ptr<SurfaceBuffer> clear_;
};

}  // namespace kv
