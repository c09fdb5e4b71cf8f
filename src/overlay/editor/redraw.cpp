#include "overlay/editor/redraw.h"

#include <memory>
#include <vector>

#include "overlay/editor/overlay_state.h"
#include "platform/panel.h"

namespace kv {

void redraw_overlay_views() {
  std::vector<std::shared_ptr<View>> views;
  {
    auto state = overlay_slot().try_borrow();
    if (!state || !state->value()) return;
    views = (*state)->views;
  }
  // Outside any borrow: drawing takes the slot for reading itself.
  for (auto& v : views) v->set_needs_display();
}

}  // namespace kv
