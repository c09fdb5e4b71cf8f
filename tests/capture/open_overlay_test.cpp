/*
 * Tests opening the editing overlay over captured images. It checks one overlay panel per display,
 * which panel becomes key, and where the pointer lands in display coordinates. It also checks how
 * the saved colour and width are brought into range, and what closing writes back to the settings
 * file.
 */
#include <cmath>

#include "capture_fixture.h"
#include "overlay/editor/dispatch.h"
#include "overlay/editor/open_overlay.h"
#include "settings/settings.h"

namespace kv {
namespace {

using testing::FakePanel;
using testing::solid_image;

class OpenOverlay : public testing::CaptureFixture {
 protected:
  void open(Point mouse) {
    // The fake pointer moves first, since open_overlay reads it to choose the display under the
    // pointer.
    p.screens.mouse = mouse;
    auto displays = list_displays_for_test();
    open_overlay({solid_image(2880, 1800, 1), solid_image(1920, 1080, 2)}, displays, {}, CaptureIntent::Area);
  }
  std::vector<DisplayInfo> list_displays_for_test() {
    return {{0, 0, 1440, 900, 0, 0, 1440, 900, 2}, {1440, 0, 1920, 1080, 1440, -180, 1920, 1080, 1}};
  }
  std::string settings_file() { return testing::read_file(settings_path()); }
};

TEST_F(OpenOverlay, OnePanelPerDisplayAboveEverythingKeyUnderThePointer) {
  open({2000, 500});
  ASSERT_EQ(p.panels.made.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    FakePanel* panel = p.panels.made[i].get();
    const PanelDescription& d = panel->description;
    EXPECT_EQ(d.role, PanelRole::Overlay);
    EXPECT_EQ(d.keyboard, PanelKeyboard::WhenTaken);
    EXPECT_EQ(d.level, 1000);
    EXPECT_FALSE(d.shadow);
    EXPECT_FALSE(d.passes_input_through);
    EXPECT_TRUE(d.on_every_workspace);
    EXPECT_TRUE(std::holds_alternative<ImageBackground>(d.background));
    EXPECT_TRUE(panel->visible);
    ASSERT_NE(panel->content_view, nullptr);
  }
  EXPECT_EQ(p.panels.made[0]->frame(), (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(std::get<ImageBackground>(p.panels.made[0]->description.background).scale, 2);
  EXPECT_EQ(std::get<ImageBackground>(p.panels.made[1]->description.background).image->bytes()[0], 2);
  EXPECT_EQ(c.views.made, (std::vector<uint64_t>{0, 1}));
  // Ordered front in display order; only the pointer's display is key,
  // right after it came to the front.
  ASSERT_EQ(p.panels.order_log.size(), 2u);
  EXPECT_EQ(p.panels.order_log[0], p.panels.made[0].get());
  ASSERT_EQ(p.panels.key_log.size(), 1u);
  EXPECT_EQ(p.panels.key_log[0], p.panels.made[1].get());
  EXPECT_EQ(p.app.cursors.back(), CursorKind::Crosshair);

  auto state = overlay_slot().borrow("overlay");
  EXPECT_EQ(state->mouse_display, 1u);
  EXPECT_EQ(state->selection_display, 1u);
  // The pointer at (2000, 500) lies on the second display: x is 2000 - 1440 = 560, and y is
  // counted from the display's other edge, 1080 - 500 = 580.
  EXPECT_EQ(state->mouse, (Point{560, 580}));
  EXPECT_EQ(state->tool, Tool::None);
  EXPECT_EQ(state->hovered_button, 255);
}

TEST_F(OpenOverlay, PointerOnASharedEdgeGoesToTheLaterDisplayAndOffScreenToTheFirst) {
  open({1440, 100});
  {
    auto state = overlay_slot().borrow("overlay");
    EXPECT_EQ(state->mouse_display, 1u);
    // The point (1440, 100) lies on the edge both displays share; the later display gets it, at x
    // 0 and y 1080 - 100 = 980.
    EXPECT_EQ(state->mouse, (Point{0, 980}));
  }
  close_overlay();
  open({-10, -10});
  auto state = overlay_slot().borrow("overlay");
  EXPECT_EQ(state->mouse_display, 0u);
  // A pointer that lies on no display goes to display 0, at its origin.
  EXPECT_EQ(state->mouse, (Point{0, 0}));
}

TEST_F(OpenOverlay, ColourAndWidthFromTheSettingsAreBroughtIntoRange) {
  struct Case {
    uint64_t color;
    double width;
    uint64_t want_color;
    double want_width;
  } cases[] = {
      {12, 0.5, 7, 1.0}, {3, 25, 3, 20.0}, {7, 3.25, 7, 3.25}, {0, NAN, 0, 3.0},
      {0, -NAN, 0, 3.0}, {1, INFINITY, 1, 20.0}, {1, -INFINITY, 1, 1.0}, {2, -0.0, 2, 1.0},
      {2, 1.0, 2, 1.0}, {2, 20.0, 2, 20.0},
  };
  // Worked ranges: a colour above 7 becomes 7 (12 gives 7). The width is held to 1 through 20, so
  // 0.5 gives 1, 25 gives 20, -0.0 gives 1, and infinities go to the nearer end. Either NaN gives
  // 3.0.
  for (const auto& k : cases) {
    update_settings([&](Settings& s) {
      s.last_color = k.color;
      s.last_width = k.width;
    });
    open({10, 10});
    {
      auto state = overlay_slot().borrow("overlay");
      EXPECT_EQ(state->color_index, k.want_color);
      EXPECT_EQ(state->stroke_width, k.want_width) << k.width;
      EXPECT_TRUE(std::isfinite(state->stroke_width));
    }
    close_overlay();
  }
}

TEST_F(OpenOverlay, ClosingWritesColourAndWidth) {
  update_settings([](Settings& s) { s.last_color = 12; });
  open({10, 10});
  // Closing removes the overlay state, hides every panel and restores the arrow cursor. It saves
  // colour 7, brought down from 12, and width 3.0 to the settings file.
  perform_overlay_action(OverlayAction::Close);
  EXPECT_FALSE(overlay_slot().has_value());
  for (auto& panel : p.panels.made) EXPECT_FALSE(panel->visible);
  EXPECT_EQ(p.app.cursors.back(), CursorKind::Arrow);
  Settings s = settings_snapshot();
  EXPECT_EQ(s.last_color, 7u);
  EXPECT_EQ(s.last_width, 3.0);
  EXPECT_NE(settings_file().find("last_color = 7\nlast_width = 3.0\n"), std::string::npos) << settings_file();
  // Closing again does nothing.
  close_overlay();
}

}  // namespace
}  // namespace kv
