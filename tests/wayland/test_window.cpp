// A window for the Wayland tests: an ordinary application window (an
// xdg_toplevel with app id "kv-test-window") drawn from shared memory in
// the device pixels of an output of SCALE, without a cursor over it,
// showing a PNG one image pixel per device pixel.
//   kv_wayland_test_window TITLE SCALE picture FILE.png
// The test session makes such windows float without borders; the test
// places them. Prints "ready" once the compositor has shown its first
// frame, and runs until it is killed.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/image_codec.h"
#include "support/files.h"
#include "xdg-shell-client-protocol.h"

namespace {

struct Window {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm = nullptr;
  wl_surface* surface = nullptr;
  wl_pointer* pointer = nullptr;
  int scale = 1;
  uint32_t width = 0, height = 0;  // device pixels
  bool configured = false, presented = false, printed = false;

  std::vector<uint32_t> picture;  // 0xRRGGBB, row by row
  bool pending = false;  // to be drawn once a buffer is free

  // Two buffers: one may be the compositor's while the other is drawn.
  struct Buffer {
    Window* window = nullptr;
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;
  } buffers[2];

  uint32_t pixel(uint32_t x, uint32_t y) const { return picture[size_t(y) * width + x]; }
  void draw();
};

void buffer_released(void* data, wl_buffer*) {
  auto* b = static_cast<Window::Buffer*>(data);
  b->busy = false;
  if (b->window->pending) b->window->draw();
}
const wl_buffer_listener kBufferListener = {buffer_released};

void frame_done(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  auto* w = static_cast<Window*>(data);
  w->presented = true;
  if (!w->printed) {
    w->printed = true;
    std::printf("ready\n");
    std::fflush(stdout);
  }
}
const wl_callback_listener kFrameListener = {frame_done};

void Window::draw() {
  Buffer* b = !buffers[0].busy ? &buffers[0] : !buffers[1].busy ? &buffers[1] : nullptr;
  // Both still the compositor's: drawn once one is let go of.
  pending = !b;
  if (!b) return;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) b->pixels[size_t(y) * width + x] = 0xff000000u | pixel(x, y);
  b->busy = true;
  wl_surface_attach(surface, b->buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, int32_t(width), int32_t(height));
  wl_callback_add_listener(wl_surface_frame(surface), &kFrameListener, this);
  wl_surface_commit(surface);
}

void global(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  auto* w = static_cast<Window*>(data);
  const std::string i = interface;
  if (i == wl_compositor_interface.name)
    w->compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (i == wl_shm_interface.name)
    w->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (i == wl_seat_interface.name && !w->seat)
    w->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, std::min(version, 5u)));
  else if (i == xdg_wm_base_interface.name)
    w->wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
}
void global_remove(void*, wl_registry*, uint32_t) {}

void wm_ping(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWmListener = {wm_ping};

void surface_configure(void* data, xdg_surface* s, uint32_t serial) {
  auto* w = static_cast<Window*>(data);
  xdg_surface_ack_configure(s, serial);
  if (!w->configured) {
    w->configured = true;
    w->draw();
  }
}
const xdg_surface_listener kSurfaceListener = {surface_configure};

void toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void toplevel_close(void*, xdg_toplevel*) {}
const xdg_toplevel_listener kToplevelListener = {toplevel_configure, toplevel_close, nullptr, nullptr};

// The pointer: no cursor over the window (a headless output would draw it
// into every copy).
void pointer_enter(void*, wl_pointer* p, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
}
void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void pointer_motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointer_button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {pointer_enter,       pointer_leave,     pointer_motion,
                                              pointer_button,      pointer_axis,      pointer_frame,
                                              pointer_axis_source, pointer_axis_stop, pointer_axis_discrete,
                                              nullptr};

void seat_capabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto* w = static_cast<Window*>(data);
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !w->pointer) {
    w->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(w->pointer, &kPointerListener, w);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && w->pointer) {
    wl_pointer_destroy(w->pointer);
    w->pointer = nullptr;
  }
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seat_capabilities, seat_name};

int usage() {
  std::fprintf(stderr, "usage: kv_wayland_test_window TITLE SCALE picture FILE.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[3]) != "picture") return usage();
  Window w;
  const std::string title = argv[1];
  w.scale = std::max(1, std::atoi(argv[2]));
  const auto decoded = kv::testing::decode_png(kv::testing::read_file(argv[4]));
  if (!decoded) return 1;
  w.width = decoded->width, w.height = decoded->height;
  w.picture.resize(size_t(w.width) * w.height);
  for (size_t i = 0; i < w.picture.size(); ++i) {
    const uint8_t* p = decoded->bgra.data() + i * 4;
    w.picture[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  if (w.width % w.scale || w.height % w.scale) return usage();

  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  static const wl_registry_listener registry_listener = {global, global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &w);
  wl_display_roundtrip(display);
  if (!w.compositor || !w.shm || !w.wm) return 1;
  xdg_wm_base_add_listener(w.wm, &kWmListener, nullptr);
  if (w.seat) wl_seat_add_listener(w.seat, &kSeatListener, &w);

  // Both buffers in one piece of shared memory.
  const size_t bytes = size_t(w.width) * w.height * 4;
  const int fd = memfd_create("kv-test-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(bytes * 2)) != 0) return 1;
  auto* memory = static_cast<uint8_t*>(mmap(nullptr, bytes * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (memory == MAP_FAILED) return 1;
  wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, int32_t(bytes * 2));
  for (int i = 0; i < 2; ++i) {
    w.buffers[i].window = &w;
    w.buffers[i].pixels = reinterpret_cast<uint32_t*>(memory + bytes * size_t(i));
    w.buffers[i].buffer = wl_shm_pool_create_buffer(pool, int32_t(bytes * size_t(i)), int32_t(w.width),
                                                    int32_t(w.height), int32_t(w.width * 4), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(w.buffers[i].buffer, &kBufferListener, &w.buffers[i]);
  }
  wl_shm_pool_destroy(pool);

  w.surface = wl_compositor_create_surface(w.compositor);
  wl_surface_set_buffer_scale(w.surface, w.scale);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(w.wm, w.surface);
  xdg_surface_add_listener(xs, &kSurfaceListener, &w);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &kToplevelListener, &w);
  xdg_toplevel_set_app_id(top, "kv-test-window");
  xdg_toplevel_set_title(top, title.c_str());
  // Its own size, whatever the layout would give it.
  const int32_t pw = int32_t(w.width) / w.scale, ph = int32_t(w.height) / w.scale;
  xdg_toplevel_set_min_size(top, pw, ph);
  xdg_toplevel_set_max_size(top, pw, ph);
  wl_surface_commit(w.surface);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
