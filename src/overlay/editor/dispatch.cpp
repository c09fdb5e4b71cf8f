/*
 * Carries out what an overlay handler returned: a redraw, closing the overlay, or one of the six
 * finishing actions, which are handed on to finish_selection.
 */
#include "overlay/editor/dispatch.h"

#include "base/service.h"
#include "overlay/editor/finish_selection.h"
#include "overlay/editor/redraw.h"
#include "overlay/editor/window_highlight.h"
#include "platform/application.h"
#include "platform/panel.h"
#include "settings/settings.h"

namespace kv {

void perform_overlay_action(OverlayAction code) {
  switch (code) {
    case OverlayAction::Nothing:
    case OverlayAction::NotHandled:
      return;
    case OverlayAction::Redraw:
      // try_borrow_mut rather than borrow_mut: when the slot is already borrowed, the highlight
      // refresh is skipped, but the views are still redrawn.
      if (auto slot = overlay_slot().try_borrow_mut()) {
        if (slot->value()) refresh_window_highlight(**slot);
      }
      redraw_overlay_views();
      return;
    case OverlayAction::Close:
      close_overlay();
      return;
    case OverlayAction::Copy:
    case OverlayAction::SaveWithPanel:
    case OverlayAction::SaveToFolder:
    case OverlayAction::Pin:
    case OverlayAction::RecognizeText:
    case OverlayAction::ScrollingCapture:
      finish_selection(code);
      return;
  }
}

void close_overlay() {
  std::optional<OverlayState> state;
  {
    // The state is swapped out while the slot is borrowed, which leaves the slot empty, and the
    // borrow ends at the closing brace. The panels, the settings and the cursor are then handled
    // with the slot released.
    auto slot = overlay_slot().borrow_mut("overlay");
    state.swap(slot.value());
  }
  if (!state) return;
  for (auto& panel : state->panels) panel->hide();
  update_settings([&](Settings& s) {
    s.last_color = state->color_index;
    s.last_width = state->stroke_width;
  });
  Service<Application>::get().set_cursor(CursorKind::Arrow);
  // Dropping the state releases the frozen images, pixels, panels and views.
}

}  // namespace kv
