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

// A pixel of a dark panel: a toolbar, a label.
ExpectedPixel dark(int x, int y, std::string what) { return {x, y, dark_panel, std::move(what)}; }

void close_and_check_alive(AppSession& s) {
  s.xdotool({"key", "Escape", "Escape", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(DrawingE2E, ASelectionOnEachMonitorShowsDimFrozenPixelsBorderAndToolbar) {
  AppSession s;
  start_with_overlay_at(s, 500, 500);

  // Left monitor, scale 1: a selection from (300, 300) to (900, 700). The
  // toolbar shows once the button is released.
  s.drag(300, 300, 900, 700);
  const uint32_t outer_line = dimmed(kRoot) / 2 & 0x7f7f7f;
  ASSERT_TRUE(s.screen_shows({dark(900 + 8 + 2, 330, "the toolbar"),
                              pixel_near(299, 400, 0xffffff, 0, "the inner border line"),
                              pixel_near(298, 400, outer_line, 3, "the outer border line"),
                              pixel_near(900, 400, 0xffffff, 0, "the inner border line"),
                              pixel_near(901, 400, outer_line, 3, "the outer border line"),
                              pixel_near(600, 500, kRoot, 0, "the frozen pixels inside"),
                              pixel_near(100, 100, dimmed(kRoot), 2, "the dimmed outside"),
                              pixel_near(3000, 900, dimmed(kRoot), 2, "the other monitor, dimmed whole")}));
  dump_screen(s, "e2e_left_selection");

  // Right monitor, scale 2: the same in device pixels.
  s.drag(2200, 300, 2800, 700);
  ASSERT_TRUE(s.screen_shows({dark(2800 + 16 + 4, 340, "the toolbar"),
                              pixel_near(2199, 400, 0xffffff, 0, "the inner border line"),
                              pixel_near(2198, 400, 0xffffff, 0, "the inner border line, two pixels a point"),
                              pixel_near(2500, 500, kRoot, 0, "the frozen pixels inside"),
                              pixel_near(2000, 100, dimmed(kRoot), 2, "the dimmed outside"),
                              pixel_near(600, 500, dimmed(kRoot), 2, "the left selection, gone")}));
  dump_screen(s, "e2e_right_selection");
  close_and_check_alive(s);
}

TEST(DrawingE2E, ARectangleDrawnWithTheMouseAppearsInItsColour) {
  AppSession s;
  start_with_overlay_at(s, 2400, 500);
  s.drag(2100, 200, 3100, 900);
  ASSERT_TRUE(s.screen_shows({dark(3100 + 16 + 4, 240, "the toolbar")}));
  // Rectangle tool, green (4), then a rectangle inside the selection, its
  // corner dragged through the middle. Width 3 points: 6 device pixels
  // centred on the edge.
  s.xdotool({"key", "r", "4"});
  s.drag(2300, 400, 2700, 700);
  ASSERT_TRUE(s.screen_shows({pixel_near(2300, 550, 0x34c759, 3, "the left edge"),
                              pixel_near(2500, 697, 0x34c759, 3, "the bottom edge"),
                              pixel_near(2500, 550, kRoot, 0, "the inside, frozen where the drag went through")}));
  dump_screen(s, "e2e_rectangle");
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
  const int mid_x = frame.x + frame.width / 2, mid_y = frame.y + frame.height / 2;
  const auto glow = [](uint32_t edge) { return channel(edge, 0) > 200 && channel(edge, 16) < 60; };
  ASSERT_TRUE(s.screen_shows({{frame.x - 2, mid_y, glow, "the glow"},
                              pixel_near(mid_x, mid_y, 0xe0e0e0, 0, "the frozen window"),
                              pixel_near(100, 1000, dimmed(kRoot), 3, "the dimmed outside")}));
  dump_screen(s, "e2e_hover");
  // The label, once faded in: a dark pill 42 points above the frame, centred
  // on it (probed beside its text, 3 points inside its top edge).
  const int label_x = mid_x, label_y = frame.y - 42 + 3;
  EXPECT_TRUE(XvfbSession::wait_until([&] { return dark_panel(s.pixel(label_x, label_y)); }, 5))
      << std::hex << s.pixel(label_x, label_y);
  EXPECT_FALSE(dark_panel(s.pixel(label_x, frame.y - 42 - 2)));
  close_and_check_alive(s);
}

}  // namespace
}  // namespace kv::testing
