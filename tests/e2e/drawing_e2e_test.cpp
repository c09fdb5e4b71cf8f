// What the overlay shows on screen: dim, frozen pixels, border, toolbar,
// marks and the window highlight, on a monitor at scale 1 and one at 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

constexpr uint32_t kRoot = 0x406080;

uint32_t channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xff; }

bool dark_panel(uint32_t rgb) { return channel(rgb, 16) < 45 && channel(rgb, 8) < 45 && channel(rgb, 0) < 45; }

// A screenshot of the whole screen into $KV_DRAW_DUMP, to look at.
void dump_screen(AppSession& s, const std::string& name) {
  const char* dir = std::getenv("KV_DRAW_DUMP");
  if (dir && *dir) s.x().run({"import", "-window", "root", std::string(dir) + "/" + name + ".png"}, 20);
}

// The application on a plain desktop, with its overlay opened by the
// shortcut with the pointer at (x, y).
void start_with_overlay_at(AppSession& s, int x, int y) {
  s.set_root_color(kRoot);
  s.start_app();
  s.open_overlay_at(x, y);
}

void close_and_check_alive(AppSession& s) {
  s.xdotool({"key", "Escape", "Escape", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(DrawingE2E, ASelectionOnEachMonitorShowsDimFrozenPixelsBorderAndToolbar) {
  AppSession s;
  start_with_overlay_at(s, 500, 500);

  // Left monitor, scale 1: a selection from (300, 300) to (900, 700).
  s.drag(300, 300, 900, 700);
  ASSERT_TRUE(XvfbSession::wait_until([&] { return near_rgb(s.pixel(100, 100), dimmed(kRoot)); }, 5));
  // The toolbar shows once the button is released.
  ASSERT_TRUE(XvfbSession::wait_until([&] { return dark_panel(s.pixel(900 + 8 + 2, 330)); }, 5));
  EXPECT_EQ(s.pixel(299, 400), 0xffffffu) << "inner border line";
  dump_screen(s, "e2e_left_selection");
  EXPECT_EQ(s.pixel(600, 500), kRoot) << "frozen pixels inside";
  EXPECT_TRUE(near_rgb(s.pixel(100, 100), dimmed(kRoot)));
  EXPECT_TRUE(near_rgb(s.pixel(3000, 900), dimmed(kRoot))) << "the other monitor is dimmed whole";
  EXPECT_TRUE(near_rgb(s.pixel(298, 400), dimmed(kRoot) / 2 & 0x7f7f7f, 3)) << "outer border line";
  EXPECT_EQ(s.pixel(900, 400), 0xffffffu);
  EXPECT_TRUE(near_rgb(s.pixel(901, 400), dimmed(kRoot) / 2 & 0x7f7f7f, 3));

  // Right monitor, scale 2: the same in device pixels.
  s.drag(2200, 300, 2800, 700);
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.pixel(600, 500) != kRoot; }, 5)) << "left hole closed";
  ASSERT_TRUE(XvfbSession::wait_until([&] { return dark_panel(s.pixel(2800 + 16 + 4, 340)); }, 5));
  EXPECT_EQ(s.pixel(2199, 400), 0xffffffu);
  EXPECT_EQ(s.pixel(2198, 400), 0xffffffu) << "one point is two pixels";
  dump_screen(s, "e2e_right_selection");
  EXPECT_EQ(s.pixel(2500, 500), kRoot);
  EXPECT_TRUE(near_rgb(s.pixel(2000, 100), dimmed(kRoot)));
  EXPECT_TRUE(near_rgb(s.pixel(600, 500), dimmed(kRoot)));
  close_and_check_alive(s);
}

TEST(DrawingE2E, ARectangleDrawnWithTheMouseAppearsInItsColour) {
  AppSession s;
  start_with_overlay_at(s, 2400, 500);
  s.drag(2100, 200, 3100, 900);
  ASSERT_TRUE(XvfbSession::wait_until([&] { return dark_panel(s.pixel(3100 + 16 + 4, 240)); }, 5)) << "toolbar";
  // Rectangle tool, green (4), then a rectangle inside the selection.
  s.xdotool({"key", "r", "4"});
  s.drag(2300, 400, 2700, 700);
  // Width 3 points: 6 device pixels centred on the edge. The left edge
  // shows from the drag's first frame, the bottom one once the drag is done.
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] { return near_rgb(s.pixel(2300, 550), 0x34c759, 3) && near_rgb(s.pixel(2500, 697), 0x34c759, 3); }, 5))
      << std::hex << s.pixel(2300, 550) << " " << s.pixel(2500, 697);
  dump_screen(s, "e2e_rectangle");
  EXPECT_EQ(s.pixel(2500, 550), kRoot) << "the inside stays frozen";
  close_and_check_alive(s);
}

TEST(DrawingE2E, HoveringAWindowShowsItsHighlightAndLabel) {
  AppSession s;
  s.set_root_color(kRoot);
  TestWindowSpec note;
  note.x = 400, note.y = 300, note.width = 600, note.height = 400;
  note.rgb = 0xe0e0e0;
  note.wm_class = "Notes";
  note.title = "A note";
  xcb_window_t w = s.x().create_window(note);
  s.start_app();
  const WindowGeometry frame = s.x().top_level_geometry(w);
  s.open_overlay_at(frame.x + frame.width / 2, frame.y + frame.height / 2);
  // The glow and outline just outside the frame, the frozen window inside.
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] {
        const uint32_t edge = s.pixel(frame.x - 2, frame.y + frame.height / 2);
        return channel(edge, 0) > 200 && channel(edge, 16) < 60;
      },
      5))
      << std::hex << s.pixel(frame.x - 2, frame.y + frame.height / 2);
  dump_screen(s, "e2e_hover");
  EXPECT_EQ(s.pixel(frame.x + frame.width / 2, frame.y + frame.height / 2), 0xe0e0e0u);
  const uint32_t far_out = s.pixel(100, 1000);
  EXPECT_TRUE(near_rgb(far_out, dimmed(kRoot), 3)) << std::hex << far_out;
  // The label, once faded in: a dark pill 42 points above the frame, centred
  // on it (probed beside its text, 3 points inside its top edge).
  const int label_x = frame.x + frame.width / 2, label_y = frame.y - 42 + 3;
  EXPECT_TRUE(XvfbSession::wait_until([&] { return dark_panel(s.pixel(label_x, label_y)); }, 5))
      << std::hex << s.pixel(label_x, label_y);
  EXPECT_FALSE(dark_panel(s.pixel(label_x, frame.y - 42 - 2)));
  close_and_check_alive(s);
}

}  // namespace
}  // namespace kv::testing
