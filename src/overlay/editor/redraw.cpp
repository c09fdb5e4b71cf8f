#include "overlay/editor/redraw.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/service.h"
#include "overlay/editor/frame_areas.h"
#include "overlay/editor/overlay_state.h"
#include "platform/panel.h"
#include "platform/timers.h"

namespace kv {
namespace {

// What one view is asked to draw again: all of it, or these areas.
struct Request {
  std::shared_ptr<View> view;
  bool whole = true;
  std::vector<Rect> areas;
};

Rect view_bounds(const OverlayState& state, uint64_t d) {
  const DisplayInfo& info = state.displays[d].info;
  return {0, 0, info.frame_width, info.frame_height};
}

// Compares each view's next frame with the one it shows and notes the next.
std::vector<Request> requests_for(OverlayState& state) {
  std::vector<Request> requests;
  const OverlayTextMetrics* metrics = Service<OverlayTextMetrics>::get_if();
  if (!metrics || state.views.size() != state.displays.size()) {
    for (auto& v : state.views) requests.push_back({v, true, {}});
    return requests;
  }
  // Views whose frames are not known are drawn whole.
  const bool known = state.shown.size() == state.displays.size();
  const double now = Service<Clock>::get().now();
  std::vector<FrameLayout> next;
  for (uint64_t d = 0; d < state.views.size(); ++d) {
    next.push_back(frame_layout(state, d, now, *metrics));
    if (known)
      requests.push_back({state.views[d], false, changed_areas(state.shown[d], next.back(), view_bounds(state, d))});
    else
      requests.push_back({state.views[d], true, {}});
  }
  state.shown = std::move(next);
  return requests;
}

}  // namespace

void note_views_shown(OverlayState& state) {
  const OverlayTextMetrics* metrics = Service<OverlayTextMetrics>::get_if();
  if (!metrics) return;
  const double now = Service<Clock>::get().now();
  state.shown.clear();
  for (uint64_t d = 0; d < state.displays.size(); ++d) state.shown.push_back(frame_layout(state, d, now, *metrics));
}

void redraw_overlay_views() {
  std::vector<Request> requests;
  if (auto slot = overlay_slot().try_borrow_mut()) {
    if (!slot->value()) return;
    requests = requests_for(**slot);
  } else {
    // Read elsewhere meanwhile: every view whole, its frame no longer known.
    auto state = overlay_slot().try_borrow();
    if (!state || !state->value()) return;
    (*state)->shown.clear();
    for (auto& v : (*state)->views) requests.push_back({v, true, {}});
  }
  // Outside any borrow: drawing takes the slot for reading itself.
  for (Request& r : requests) {
    if (r.whole)
      r.view->set_needs_display();
    else
      for (Rect a : r.areas) r.view->set_needs_display_in_rect(a);
  }
}

}  // namespace kv
