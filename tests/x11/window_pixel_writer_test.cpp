// Pixels put straight into a window of a private Xvfb land where they are
// put, also when the few shared buffers come round again, and only where
// they are put.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x11/window_pixel_writer.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

using testing::XvfbOptions;
using testing::XvfbSession;

constexpr int kWidth = 1200, kHeight = 700;
constexpr uint32_t kBackground = 0x203040;

// A mapped window over the whole screen, painted kBackground by the server.
xcb_window_t make_window(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {kBackground, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, kWidth, kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, w);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return w;
}

// The window's pixels, 0xRRGGBB.
std::vector<uint32_t> read_back(xcb_connection_t* c, xcb_window_t w) {
  std::vector<uint32_t> out;
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, kWidth, kHeight, ~0u), nullptr);
  if (!r) return out;
  const uint8_t* d = xcb_get_image_data(r);
  out.resize(size_t{kWidth} * kHeight);
  for (size_t i = 0; i < out.size(); ++i) out[i] = (uint32_t(d[4 * i + 2]) << 16) | (uint32_t(d[4 * i + 1]) << 8) | d[4 * i];
  std::free(r);
  return out;
}

// A colour for every pixel of every block, different between blocks.
uint32_t pattern(int block, uint32_t x, uint32_t y) { return ((block * 37u + x * 3u) & 255) << 16 | (y & 255) << 8 | 200; }

TEST(WindowPixelWriter, PartsOfManyBlocksLandWhereTheyArePutAndNothingElseChanges) {
  for (bool shared_memory : {true, false}) {
    XvfbOptions o;
    o.width = kWidth;
    o.height = kHeight;
    // Without the extension every block goes as a plain request.
    if (!shared_memory) o.server_args = {"-extension", "MIT-SHM"};
    XvfbSession x(o);
    xcb_connection_t* c = x.connection();
    const xcb_window_t w = make_window(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto writer = WindowPixelWriter::make(c, w, screen->root_visual);
    ASSERT_TRUE(writer);

    std::vector<uint32_t> want(size_t{kWidth} * kHeight, kBackground);
    // Thirty blocks of 20 rows down the window: more than the buffers, so
    // each comes round several times while the server may still read one.
    // Of each, two parts are shown: its left third, and a square right of
    // the middle.
    const uint32_t rows = std::min<uint32_t>(20, writer->rows_per_block(kWidth));
    for (int block = 0; block < 30; ++block) {
      const int top = block * static_cast<int>(rows);
      if (top + static_cast<int>(rows) > kHeight) break;
      auto* p = reinterpret_cast<uint32_t*>(writer->next_block(kWidth, rows));
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t xx = 0; xx < kWidth; ++xx) p[y * kWidth + xx] = 0xff000000u | pattern(block, xx, y);
      writer->put_block(0, 0, kWidth / 3, rows, 0, top);
      writer->put_block(700, 5, 10, 10, 700, top + 5);
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t xx = 0; xx < kWidth; ++xx) {
          const bool shown = xx < kWidth / 3 || (xx >= 700 && xx < 710 && y >= 5 && y < 15);
          if (shown) want[size_t(top + y) * kWidth + xx] = pattern(block, xx, y);
        }
    }
    writer->flush();
    const std::vector<uint32_t> got = read_back(c, w);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << (shared_memory ? "shared memory" : "plain requests") << ", pixel "
                                 << i % kWidth << "," << i / kWidth;
  }
}

TEST(WindowPixelWriter, NoneForAScreenOfAnotherPixelSize) {
  XvfbOptions o;
  o.width = 320;
  o.height = 200;
  o.depth = 16;
  XvfbSession x(o);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.connection())).data;
  EXPECT_FALSE(WindowPixelWriter::supports(x.connection(), screen->root_visual));
  EXPECT_FALSE(WindowPixelWriter::make(x.connection(), screen->root, screen->root_visual));
}

}  // namespace
}  // namespace kv
