// A window for the scrolling-capture tests: shows a page of scroll_page.h
// under a fixed header and above a fixed footer, and scrolls it by a fixed
// number of pixels per wheel notch.
//   scroll_page_window X Y
//   scroll_page_window X Y document NOTCH JUMP
// places the window's top-left corner at root pixel (X, Y), without
// decorations. The first form shows the short page and scrolls kNotchRows
// per notch; the second shows the long document, scrolls NOTCH rows per
// notch, and jumps JUMP rows down at once for a click of button 7 (a flick
// too fast for any capture to follow). Prints "ready" once it is drawn, and
// runs until it is killed.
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

// Rows drawn into a server-side pixmap from a pixel function, in strips.
void fill_pixmap(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, uint32_t first_row, uint32_t rows,
                 uint32_t (*pixel)(uint32_t x, uint32_t row)) {
  constexpr uint32_t kStrip = 64;
  std::vector<uint8_t> strip(size_t{sp::kWidth} * 4 * kStrip);
  for (uint32_t top = 0; top < rows; top += kStrip) {
    const uint32_t n = std::min(kStrip, rows - top);
    for (uint32_t r = 0; r < n; ++r)
      for (uint32_t px = 0; px < sp::kWidth; ++px) {
        const uint32_t v = pixel(px, first_row + top + r);
        uint8_t* p = strip.data() + (size_t{r} * sp::kWidth + px) * 4;
        p[0] = v & 0xff, p[1] = (v >> 8) & 0xff, p[2] = (v >> 16) & 0xff, p[3] = 0;
      }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, sp::kWidth, static_cast<uint16_t>(n), 0,
                  static_cast<int16_t>(top), 0, 24, static_cast<uint32_t>(size_t{n} * sp::kWidth * 4), strip.data());
  }
}

uint32_t chrome_pixel(uint32_t x, uint32_t row) {
  return row < sp::kHeaderRows ? sp::header_pixel(x, row) : sp::footer_pixel(x, row - sp::kHeaderRows);
}

// X pixmaps are at most 32767 rows high: the page is kept in pieces.
constexpr uint32_t kPieceRows = 8192;

}  // namespace

int main(int argc, char** argv) {
  const bool document = argc == 6 && std::string(argv[3]) == "document";
  if (argc != 3 && !document) {
    std::fprintf(stderr, "usage: scroll_page_window X Y [document NOTCH JUMP]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const uint32_t notch = document ? static_cast<uint32_t>(std::atoi(argv[4])) : sp::kNotchRows;
  const uint32_t jump = document ? static_cast<uint32_t>(std::atoi(argv[5])) : 0;
  const uint32_t page_rows = document ? sp::kDocumentRows : sp::kPageRows;
  uint32_t (*page_pixel)(uint32_t, uint32_t) = document ? sp::document_pixel : sp::page_pixel;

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

  // The header and footer, and the page in pieces, kept on the server.
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const xcb_pixmap_t chrome = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, chrome, w, sp::kWidth, sp::kHeaderRows + sp::kFooterRows);
  xcb_create_gc(c, gc, chrome, 0, nullptr);
  fill_pixmap(c, chrome, gc, 0, sp::kHeaderRows + sp::kFooterRows, chrome_pixel);
  std::vector<xcb_pixmap_t> pieces;
  for (uint32_t first = 0; first < page_rows; first += kPieceRows) {
    const uint32_t rows = std::min(kPieceRows, page_rows - first);
    pieces.push_back(xcb_generate_id(c));
    xcb_create_pixmap(c, 24, pieces.back(), w, sp::kWidth, static_cast<uint16_t>(rows));
    fill_pixmap(c, pieces.back(), gc, first, rows, page_pixel);
  }
  xcb_map_window(c, w);
  xcb_flush(c);

  uint32_t offset = 0;
  const uint32_t max_offset = page_rows - sp::kViewportRows;
  auto draw_viewport = [&] {
    // At most two pieces show at once.
    for (uint32_t row = 0; row < sp::kViewportRows;) {
      const uint32_t page_row = offset + row, piece = page_row / kPieceRows, in_piece = page_row % kPieceRows;
      const uint32_t n = std::min(sp::kViewportRows - row, kPieceRows - in_piece);
      xcb_copy_area(c, pieces[piece], w, gc, 0, static_cast<int16_t>(in_piece), 0,
                    static_cast<int16_t>(sp::kHeaderRows + row), sp::kWidth, static_cast<uint16_t>(n));
      row += n;
    }
  };
  bool ready = false;
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_EXPOSE) {
      // Like most programs, it takes a moment to draw what was uncovered.
      if (ready) usleep(20000);
      xcb_copy_area(c, chrome, w, gc, 0, 0, 0, 0, sp::kWidth, sp::kHeaderRows);
      draw_viewport();
      xcb_copy_area(c, chrome, w, gc, 0, sp::kHeaderRows, 0, sp::kHeaderRows + sp::kViewportRows, sp::kWidth,
                    sp::kFooterRows);
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // drawn
      if (!ready) {
        ready = true;
        std::printf("ready\n");
        std::fflush(stdout);
      }
    } else if (type == XCB_BUTTON_PRESS) {
      const uint8_t button = reinterpret_cast<xcb_button_press_event_t*>(e)->detail;
      const uint32_t before = offset;
      if (button == 4) offset = offset >= notch ? offset - notch : 0;
      if (button == 5) offset = std::min(offset + notch, max_offset);
      if (button == 7) offset = std::min(offset + jump, max_offset);
      if (offset != before) {
        draw_viewport();
        xcb_flush(c);
      }
    }
    free(e);
  }
  return 0;
}
