// The displays of an X screen as the capture test lists them, without the
// toolkit.
#include <gtest/gtest.h>

#include "platform/x11/monitor_screens.h"

namespace kv {
namespace {

TEST(MonitorScreens, ThePrimaryComesFirstEmptyMonitorsGoAndNoMonitorMeansTheRoot) {
  struct Case {
    const char* what;
    std::vector<X11Monitor> monitors;
    std::vector<std::string> names;
  } cases[] = {
      {"server order", {{"LEFT", {0, 0, 1920, 1080}, false}, {"RIGHT", {1920, 0, 1920, 1080}, false}}, {"LEFT", "RIGHT"}},
      {"primary first",
       {{"A", {0, 0, 800, 600}, false}, {"B", {800, 0, 800, 600}, false}, {"C", {1600, 0, 800, 600}, true}},
       {"C", "A", "B"}},
      {"no pixel", {{"GONE", {0, 0, 0, 1080}, true}, {"R", {0, 0, 1920, 1080}, false}}, {"R"}},
      {"no monitor", {}, {"root"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto screens = monitor_screens(c.monitors, 3840, 2160);
    std::vector<std::string> names;
    for (const auto& s : screens) names.push_back(s.name);
    EXPECT_EQ(names, c.names);
    for (const auto& s : screens) EXPECT_EQ(s.scale, 1);
  }
  EXPECT_EQ(monitor_screens({}, 3840, 2160).front().geometry, (Rect{0, 0, 3840, 2160}));
  EXPECT_TRUE(monitor_screens({}, 0, 0).empty());
}

TEST(MonitorScreens, ScreenCoordinatesFlipAgainstTheFirstScreenAndCaptureThroughTheRightPixels) {
  // A primary 1920 x 1080 on the right, and a taller 1200 x 1920 portrait
  // monitor to its left whose top lies 300 pixels higher.
  const std::vector<X11Monitor> monitors = {{"PORTRAIT", {0, 0, 1200, 1920}, false},
                                            {"MAIN", {1200, 300, 1920, 1080}, true}};
  const auto logical = monitor_screens(monitors, 3120, 1920);
  const auto infos = screen_infos(logical);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].frame, (Rect{0, 0, 1920, 1080}));
  // Its bottom lies 540 below the main screen's, its left 1200 to the left.
  EXPECT_EQ(infos[1].frame, (Rect{-1200, -540, 1200, 1920}));
  EXPECT_EQ(infos[1].visible_frame, infos[1].frame);

  // Capture coordinates have their origin at the main screen's top-left;
  // each screen's request becomes exactly its own monitor's pixels.
  const ScreenMap map = build_screen_map(logical, monitors);
  EXPECT_EQ(request_to_pixels(map, {0, 0, 1920, 1080}), (PixelRect{1200, 300, 1920, 1080}));
  EXPECT_EQ(request_to_pixels(map, {-1200, -300, 1200, 1920}), (PixelRect{0, 0, 1200, 1920}));
}

}  // namespace
}  // namespace kv
