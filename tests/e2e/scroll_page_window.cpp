// A window for the scrolling-capture tests: shows the page of
// scroll_page.h and scrolls it by a fixed number of pixels per wheel notch.
//   scroll_page_window X Y
// places the window's top-left corner at root pixel (X, Y), without
// decorations; prints "ready" once it is drawn, and runs until it is
// killed.
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/scroll_page.h"

namespace sp = kv::testing::scroll_page;

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

// Pixmap rows: the header, the footer, then the whole page.
constexpr uint32_t kFooterAt = sp::kHeaderRows;
constexpr uint32_t kPageAt = sp::kHeaderRows + sp::kFooterRows;
constexpr uint32_t kPixmapRows = kPageAt + sp::kPageRows;

uint32_t pixmap_pixel(uint32_t x, uint32_t y) {
  if (y < kFooterAt) return sp::header_pixel(x, y);
  if (y < kPageAt) return sp::footer_pixel(x, y - kFooterAt);
  return sp::page_pixel(x, y - kPageAt);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scroll_page_window X Y\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen->root_depth != 24) return 1;

  const xcb_window_t w = xcb_generate_id(c);
  // A background of its own, which the server paints wherever the window
  // is uncovered before the program draws there again: a capture taken too
  // early shows it.
  const uint32_t values[] = {0xff00ff, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    sp::kWidth, sp::kWindowRows, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  static constexpr char kTitle[] = "Scroll page";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kTitle - 1, kTitle);
  // Where the program asked, at its size, without decorations.
  uint32_t size_hints[18] = {};
  size_hints[0] = 1 | 4 | 16 | 32;  // user and program position, minimum and maximum size
  size_hints[1] = static_cast<uint32_t>(x), size_hints[2] = static_cast<uint32_t>(y);
  size_hints[3] = size_hints[5] = size_hints[7] = sp::kWidth;
  size_hints[4] = size_hints[6] = size_hints[8] = sp::kWindowRows;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      size_hints);
  const uint32_t motif[5] = {2, 0, 0, 0, 0};  // decorations: none
  const xcb_atom_t motif_atom = atom(c, "_MOTIF_WM_HINTS");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif_atom, motif_atom, 32, 5, motif);

  // The header, footer and page, kept on the server.
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, pixmap, w, sp::kWidth, kPixmapRows);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  constexpr uint32_t kStrip = 64;
  std::vector<uint8_t> strip(size_t{sp::kWidth} * 4 * kStrip);
  for (uint32_t top = 0; top < kPixmapRows; top += kStrip) {
    const uint32_t rows = std::min(kStrip, kPixmapRows - top);
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t px = 0; px < sp::kWidth; ++px) {
        const uint32_t v = pixmap_pixel(px, top + r);
        uint8_t* p = strip.data() + (size_t{r} * sp::kWidth + px) * 4;
        p[0] = v & 0xff, p[1] = (v >> 8) & 0xff, p[2] = (v >> 16) & 0xff, p[3] = 0;
      }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, sp::kWidth, static_cast<uint16_t>(rows), 0,
                  static_cast<int16_t>(top), 0, 24, static_cast<uint32_t>(size_t{rows} * sp::kWidth * 4),
                  strip.data());
  }
  xcb_map_window(c, w);
  xcb_flush(c);

  uint32_t offset = 0;
  const uint32_t max_offset = sp::kPageRows - sp::kViewportRows;
  auto draw_viewport = [&] {
    xcb_copy_area(c, pixmap, w, gc, 0, static_cast<int16_t>(kPageAt + offset), 0, sp::kHeaderRows, sp::kWidth,
                  sp::kViewportRows);
  };
  bool ready = false;
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_EXPOSE) {
      // Like most programs, it takes a moment to draw what was uncovered.
      if (ready) usleep(20000);
      xcb_copy_area(c, pixmap, w, gc, 0, 0, 0, 0, sp::kWidth, sp::kHeaderRows);
      draw_viewport();
      xcb_copy_area(c, pixmap, w, gc, 0, kFooterAt, 0, sp::kHeaderRows + sp::kViewportRows, sp::kWidth,
                    sp::kFooterRows);
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // drawn
      if (!ready) {
        ready = true;
        std::printf("ready\n");
        std::fflush(stdout);
      }
    } else if (type == XCB_BUTTON_PRESS) {
      const uint8_t button = reinterpret_cast<xcb_button_press_event_t*>(e)->detail;
      if (button == 4) offset = offset >= sp::kNotchRows ? offset - sp::kNotchRows : 0;
      if (button == 5) offset = std::min(offset + sp::kNotchRows, max_offset);
      if (button == 4 || button == 5) {
        draw_viewport();
        xcb_flush(c);
      }
    }
    free(e);
  }
  return 0;
}
