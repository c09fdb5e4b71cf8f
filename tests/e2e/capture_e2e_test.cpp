// A capture from the tray menu freezes each monitor under its own overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

TEST(CaptureE2E, EachMonitorIsFrozenUnderItsOverlayUntilARightClick) {
  AppSession s;
  s.set_root_color(0x203040);
  // Known pixels on both monitors; the right one is at scale 2 for Qt.
  xcb_window_t left = s.x().create_window({.x = 200, .y = 300, .width = 300, .height = 200, .rgb = 0x10c020});
  xcb_window_t right = s.x().create_window({.x = 2600, .y = 500, .width = 300, .height = 200, .rgb = 0xe0a010});
  s.start_app();
  const WindowGeometry lg = s.client_geometry(left), rg = s.client_geometry(right);
  const WindowGeometry rframe = s.x().top_level_geometry(right);
  auto inside = [](const WindowGeometry& g) { return std::pair{g.x + g.width / 2, g.y + g.height / 2}; };
  auto [lx, ly] = inside(lg);
  auto [rx, ry] = inside(rg);
  ASSERT_EQ(s.pixel(lx, ly), 0x10c020u);
  ASSERT_EQ(s.pixel(rx, ry), 0xe0a010u);

  s.choose_first_menu_entry();
  ASSERT_TRUE(s.overlay_open());
  auto overlays = s.overlays();
  std::sort(overlays.begin(), overlays.end(), [](auto& a, auto& b) { return a.geometry.x < b.geometry.x; });
  EXPECT_EQ(overlays[0].geometry, (WindowGeometry{0, 0, 1920, 1080}));
  EXPECT_EQ(overlays[1].geometry, (WindowGeometry{1920, 0, 1920, 1080})) << "the scale-2 monitor is covered whole";

  // Change the screen underneath: the overlays keep the frozen image, dimmed
  // while nothing is selected.
  s.recolor_window(left, 0xff00ff);
  s.recolor_window(right, 0x00ffff);
  s.set_root_color(0x805000);
  EXPECT_TRUE(s.screen_shows({
      pixel_near(lx, ly, dimmed(0x10c020), 2, "the left window"),
      pixel_near(rx, ry, dimmed(0xe0a010), 2, "the right window"),
      pixel_near(50, 1000, dimmed(0x203040), 2, "the left desktop"),
      pixel_near(3800, 1000, dimmed(0x203040), 2, "the right desktop"),
      // Edges of the frozen windows land on the same device pixels.
      pixel_near(rg.x, rg.y, dimmed(0xe0a010), 2, "the right window's first pixel"),
      pixel_near(rg.x + rg.width - 1, rg.y + rg.height - 1, dimmed(0xe0a010), 2, "the right window's last pixel"),
      pixel_near(rframe.x - 1, rframe.y, dimmed(0x203040), 2, "the desktop beside the right window's frame"),
  }));

  s.xdotool({"mousemove", "2400", "300", "click", "3"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering()) << "the right click closed the overlay, not the application";
  EXPECT_TRUE(s.screen_shows({pixel_near(lx, ly, 0xff00ff, 0, "the left window, live again"),
                              pixel_near(rx, ry, 0x00ffff, 0, "the right window, live again")}));
  // The settings are written just after the panels go.
  const std::string want = expected_settings_text(s.home(), "0", "3.0");
  EXPECT_TRUE(XvfbSession::wait_until([&] { return s.settings_text() == want; }, 5)) << s.settings_text();
}

// The menu closes before the screens are taken: the frozen image (dimmed
// while nothing is selected) shows no trace of it, nor of the tray icon it
// covered, half repainted.
TEST(CaptureE2E, ACaptureFromTheMenuShowsTheScreenAsItWasBeforeTheMenu) {
  AppSession s;
  s.set_root_color(0x203040);
  s.start_app();
  const WindowGeometry screen{0, 0, 3840, 1080};
  std::vector<uint32_t> before = s.pixels(screen);
  // Whatever the shortcut's overlay covered in start_app is drawn again.
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] {
        std::vector<uint32_t> now = s.pixels(screen);
        return std::exchange(before, std::move(now)) == before;
      },
      5));

  s.open_menu();
  const auto menu = s.menu();
  const auto icon = s.tray_icon();
  ASSERT_TRUE(menu && icon);
  s.xdotool({"mousemove", std::to_string(menu->geometry.x + 40), std::to_string(menu->geometry.y + 14), "click", "1"});
  ASSERT_TRUE(s.overlay_open());
  // The pixels of an area that differ from the screen before the menu,
  // dimmed.
  auto differing = [&](const WindowGeometry& area) {
    const std::vector<uint32_t> now = s.pixels(area);
    if (now.size() != static_cast<size_t>(area.width) * area.height) return area.width * area.height;
    int n = 0;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) {
        const size_t i = static_cast<size_t>(area.y + y) * screen.width + static_cast<size_t>(area.x + x);
        n += !near_rgb(now[static_cast<size_t>(y) * area.width + x], dimmed(before[i]));
      }
    return n;
  };
  const std::pair<const char*, WindowGeometry> areas[] = {{"menu", menu->geometry}, {"tray icon", icon->geometry}};
  // Once the overlays have drawn their frozen images.
  XvfbSession::wait_until(
      [&] { return std::all_of(std::begin(areas), std::end(areas), [&](auto& a) { return differing(a.second) == 0; }); },
      5);
  for (const auto& [name, area] : areas)
    EXPECT_EQ(differing(area), 0) << "pixels of the " << name << "'s area differ from the screen before the menu";
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(CaptureE2E, ASecondLaunchPopsTheMenuUpAtThePointerAndExits) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"no arguments", {}},
      // Each would change the application if the toolkit saw it: no tray
      // icon and no shortcut offscreen, another display, mirrored menus.
      {"the toolkit's own options", {"-platform", "offscreen", "-display", ":9997", "-reverse"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppSession s;
    s.start_app(/*wait_for_shortcut=*/true, row.args);
    s.xdotool({"mousemove", "700", "400"});
    EXPECT_EQ(s.launch_again(), 0);
    ASSERT_TRUE(s.menu_open());
    // Its left edge at the pointer, not mirrored.
    auto m = s.menu();
    EXPECT_NEAR(m->geometry.x, 700, 2);
    EXPECT_NEAR(m->geometry.y, 400, 2);
    s.xdotool({"key", "Escape"});
    ASSERT_TRUE(XvfbSession::wait_until([&] { return !s.menu().has_value(); }, 5));
    EXPECT_TRUE(s.alive_and_answering()) << "the first instance keeps running";
  }
}

TEST(CaptureE2E, AboutShowsItsPanelAndQuitEndsTheApplication) {
  AppSession s;
  s.start_app(/*wait_for_shortcut=*/false);
  // The last two entries, from the bottom of the menu with the keys.
  s.open_menu();
  s.xdotool({"key", "Up", "Up", "Return"});
  // The panel comes up with the keyboard; the menu opens once it has it
  // (a window taking the keyboard closes an open menu).
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] {
        for (auto& w : s.app_windows())
          if (w.name == "About Kestrovin") return s.x().active_window() == w.id;
        return false;
      },
      5));
  s.open_menu();
  s.xdotool({"key", "Up", "Return"});
  EXPECT_EQ(s.wait_for_exit(5), 0);
}

}  // namespace
}  // namespace kv::testing
