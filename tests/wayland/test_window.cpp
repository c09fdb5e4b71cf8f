// A window for the Wayland tests: an ordinary application window (an
// xdg_toplevel with app id "kv-test-window") drawn from shared memory in
// the device pixels of an output of SCALE, without a cursor over it.
//   kv_wayland_test_window TITLE SCALE picture FILE.png
//   kv_wayland_test_window TITLE SCALE page [document NOTCH JUMP]
// The first shows a PNG one image pixel per device pixel. The second shows
// the scrolling tests' page (e2e/scroll_page.h): a fixed header, a viewport
// onto the short page (kNotchRows a wheel notch) or the long document
// (NOTCH rows a notch, JUMP rows down at once for a press of the side
// button: a flick too fast to follow), and a fixed footer; a left click
// moves the page down by a notch, as a scroll bar's arrow does. The test
// session makes such windows float without borders; the test places them.
// Prints "ready" once the compositor has shown its first frame, "keyboard"
// and "no keyboard" as it gets and loses the keyboard, "key" for each key
// pressed while it has it, and runs until it is killed.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/scroll_page.h"
#include "output/image_codec.h"
#include "support/files.h"
#include "xdg-shell-client-protocol.h"

namespace sp = kv::testing::scroll_page;

namespace {

struct Window {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  xdg_wm_base* wm = nullptr;
  wl_surface* surface = nullptr;
  wl_pointer* pointer = nullptr;
  int scale = 1;
  uint32_t width = 0, height = 0;  // device pixels
  bool configured = false, presented = false, printed = false;

  // What it shows: a picture, or the page at `offset`.
  std::vector<uint32_t> picture;
  bool page = false, document = false;
  uint32_t notch = sp::kNotchRows, jump = 0, offset = 0, page_rows = sp::kPageRows;
  int wheel_steps = 0;
  double wheel_value = 0;
  bool pending = false;  // to be drawn once a buffer is free

  // Two buffers: one may be the compositor's while the other is drawn.
  struct Buffer {
    Window* window = nullptr;
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;
  } buffers[2];

  uint32_t pixel(uint32_t x, uint32_t y) const {
    if (!page) return picture[size_t(y) * width + x];
    if (y < sp::kHeaderRows || y >= sp::kHeaderRows + sp::kViewportRows || !document) return sp::window_pixel(x, y, offset);
    return sp::document_pixel(x, offset + (y - sp::kHeaderRows));
  }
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
// into every copy), the wheel scrolls the page.
void pointer_enter(void*, wl_pointer* p, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
}
void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void pointer_motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  auto* w = static_cast<Window*>(data);
  if (!w->page || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  const uint32_t step = button == BTN_SIDE ? w->jump : button == BTN_LEFT ? w->notch : 0;
  const uint32_t before = w->offset, max_offset = w->page_rows - sp::kViewportRows;
  w->offset = std::min(w->offset + step, max_offset);
  if (w->offset != before) w->draw();
}
void pointer_axis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) static_cast<Window*>(data)->wheel_value += wl_fixed_to_double(value);
}
void pointer_frame(void* data, wl_pointer*) {
  auto* w = static_cast<Window*>(data);
  int notches = w->wheel_steps != 0 ? w->wheel_steps : int(w->wheel_value / 15);
  w->wheel_steps = 0;
  w->wheel_value = 0;
  if (!w->page || notches == 0) return;
  const uint32_t before = w->offset, max_offset = w->page_rows - sp::kViewportRows;
  for (; notches > 0; --notches) w->offset = std::min(w->offset + w->notch, max_offset);
  for (; notches < 0; ++notches) w->offset = w->offset >= w->notch ? w->offset - w->notch : 0;
  if (w->offset != before) w->draw();
}
void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointer_axis_discrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) static_cast<Window*>(data)->wheel_steps += discrete;
}
const wl_pointer_listener kPointerListener = {pointer_enter,       pointer_leave,     pointer_motion,
                                              pointer_button,      pointer_axis,      pointer_frame,
                                              pointer_axis_source, pointer_axis_stop, pointer_axis_discrete,
                                              nullptr};

void say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}
void keyboard_keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { say("keyboard"); }
void keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) { say("no keyboard"); }
void keyboard_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) say("key");
}
void keyboard_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void keyboard_repeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {keyboard_keymap, keyboard_enter,     keyboard_leave,
                                                keyboard_key,    keyboard_modifiers, keyboard_repeat};

void seat_capabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto* w = static_cast<Window*>(data);
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !w->keyboard) {
    w->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(w->keyboard, &kKeyboardListener, w);
  }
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
  std::fprintf(stderr,
               "usage: kv_wayland_test_window TITLE SCALE picture FILE.png\n"
               "       kv_wayland_test_window TITLE SCALE page [document NOTCH JUMP]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  Window w;
  const std::string title = argv[1], mode = argv[3];
  w.scale = std::max(1, std::atoi(argv[2]));
  if (mode == "picture" && argc == 5) {
    const auto decoded = kv::testing::decode_png(kv::testing::read_file(argv[4]));
    if (!decoded) return 1;
    w.width = decoded->width, w.height = decoded->height;
    w.picture.resize(size_t(w.width) * w.height);
    for (size_t i = 0; i < w.picture.size(); ++i) {
      const uint8_t* p = decoded->bgra.data() + i * 4;
      w.picture[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  } else if (mode == "page" && (argc == 4 || (argc == 7 && std::string(argv[4]) == "document"))) {
    w.page = true;
    w.width = sp::kWidth, w.height = sp::kWindowRows;
    if (argc == 7) {
      w.document = true;
      w.notch = uint32_t(std::atoi(argv[5]));
      w.jump = uint32_t(std::atoi(argv[6]));
      w.page_rows = sp::kDocumentRows;
    }
  } else {
    return usage();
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
