/*
 * Reads the screens and the window list from the installed platform services and turns them into
 * DisplayInfo and WindowInfo. Screen frames are y-up; the first screen's height h0 flips them into
 * y-down capture coordinates. Window entries pass a chain of filters before they become pickable.
 */
#include "capture/screen_listing.h"

#include <unistd.h>

#include "base/geometry.h"
#include "base/service.h"
#include "platform/screens.h"

namespace kv {

double primary_screen_height() {
  auto screens = Service<Screens>::get().screens();
  return screens.empty() ? 0 : screens.front().frame.height;
}

std::vector<DisplayInfo> list_displays() {
  const std::vector<ScreenInfo> screens = Service<Screens>::get().screens();
  const double h0 = screens.empty() ? 0 : screens.front().frame.height;
  std::vector<DisplayInfo> out;
  for (const ScreenInfo& s : screens) {
    const Rect& f = s.frame;
    // With h0 = 1080, a screen at y = 1080 with height 900 lies above the first one: capture_y =
    // 1080 - 1980 = -900.
    out.push_back({f.x, f.y, f.width, f.height, f.x, h0 - (f.y + f.height), f.width, f.height,
                   s.backing_scale_factor});
  }
  return out;
}

std::vector<WindowInfo> filter_capture_windows(const std::vector<WindowListEntry>& entries, int64_t own_pid) {
  std::vector<WindowInfo> out;
  for (const WindowListEntry& e : entries) {
    // Only windows in layer 0 are kept; an entry without a layer is dropped.
    if (!e.layer || *e.layer != 0) continue;
    // An entry without a pid counts as pid 0; saturating_i64 turns a non-number into 0 and clamps
    // values out of range.
    const int64_t pid = e.owner_pid ? saturating_i64(*e.owner_pid) : 0;
    if (pid == own_pid) continue;
    // Entries without alpha are kept; only a reported alpha of at most 0.01 drops one.
    if (e.alpha && *e.alpha <= 0.01) continue;
    if (!e.bounds || !e.bounds->x || !e.bounds->y || !e.bounds->width || !e.bounds->height) continue;
    const WindowBoundsEntry& b = *e.bounds;
    // Windows narrower or lower than 40 points are not offered for picking.
    if (*b.width < 40 || *b.height < 40) continue;
    WindowInfo w;
    w.owner_name = e.owner_name.value_or("");
    w.x = *b.x, w.y = *b.y, w.width = *b.width, w.height = *b.height;
    w.owner_pid = static_cast<int32_t>(pid);  // the low 32 bits
    out.push_back(std::move(w));
  }
  return out;
}

std::optional<std::vector<WindowInfo>> list_capture_windows() {
  auto* list = Service<WindowList>::get_if();
  auto entries = list ? list->on_screen_windows() : std::nullopt;
  // No WindowList installed, or one that returns none, gives none rather than an empty list.
  if (!entries) return std::nullopt;
  return filter_capture_windows(*entries, static_cast<int64_t>(getpid()));
}

}  // namespace kv
