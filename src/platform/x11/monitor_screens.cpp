/*
 * Turns X11 monitors into logical screens, primary monitors first and then the others in their
 * given order, skipping empty ones. With none left, the whole root window is the one screen.
 * screen_infos then expresses each screen relative to the first, with y counted upward.
 */
#include "platform/x11/monitor_screens.h"

namespace kv {

std::vector<LogicalScreen> monitor_screens(const std::vector<X11Monitor>& monitors, int64_t root_width,
                                           int64_t root_height) {
  std::vector<LogicalScreen> out;
  auto add = [&out](const X11Monitor& m) {
    if (m.pixels.empty()) return;
    out.push_back({m.name,
                   {static_cast<double>(m.pixels.x), static_cast<double>(m.pixels.y),
                    static_cast<double>(m.pixels.width), static_cast<double>(m.pixels.height)},
                   1});
  };
  for (const X11Monitor& m : monitors)
    if (m.primary) add(m);
  for (const X11Monitor& m : monitors)
    if (!m.primary) add(m);
  if (out.empty() && root_width > 0 && root_height > 0)
    out.push_back({"root", {0, 0, static_cast<double>(root_width), static_cast<double>(root_height)}, 1});
  return out;
}

std::vector<ScreenInfo> screen_infos(const std::vector<LogicalScreen>& screens) {
  std::vector<ScreenInfo> out;
  if (screens.empty()) return out;
  const Rect& first = screens.front().geometry;
  for (const LogicalScreen& s : screens) {
    const Rect& g = s.geometry;
    // First 0,0 1920 × 1080 and a second at 1920,0 1280 × 1024: the second's frame is x 1920, y 0
    // + 1080 − 1024 = 56.
    const Rect frame{g.x - first.x, first.y + first.height - (g.y + g.height), g.width, g.height};
    out.push_back({frame, frame, s.scale});
  }
  return out;
}

}  // namespace kv
