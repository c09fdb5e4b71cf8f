/*
 * Builds one overlay panel per display, pairing images and displays by index, and records which
 * display holds the pointer. It moves the finished state into the overlay slot, highlights the
 * window under the pointer and notes the views as shown. Only then are the panels shown.
 */
#include "overlay/editor/open_overlay.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/service.h"
#include "overlay/editor/overlay_state.h"
#include "overlay/editor/redraw.h"
#include "overlay/editor/stroke_width.h"
#include "overlay/editor/window_highlight.h"
#include "platform/application.h"
#include "platform/screens.h"
#include "settings/settings.h"
#include "ui/panels.h"

namespace kv {

void open_overlay(std::vector<ImageRef> images, std::vector<DisplayInfo> displays, std::vector<WindowInfo> windows,
                  CaptureIntent intent, bool windows_listed) {
  // Extra images or displays beyond the shorter list are ignored.
  const size_t n = std::min(images.size(), displays.size());
  const Settings settings = settings_snapshot();
  const Point mouse_location = Service<Screens>::get().mouse_location();

  OverlayState state;
  uint64_t mouse_display = 0;
  Point mouse{0, 0};
  OverlayViewFactory& views = Service<OverlayViewFactory>::get();
  for (size_t i = 0; i < n; ++i) {
    const DisplayInfo& d = displays[i];
    const Rect frame{d.frame_x, d.frame_y, d.frame_width, d.frame_height};
    PanelDescription panel_description = make_key_panel(PanelRole::Overlay, frame);
    panel_description.level = kLevelOverlay;
    panel_description.shadow = false;
    panel_description.on_every_workspace = true;
    panel_description.background = ImageBackground{images[i], d.scale};
    panel_description.content = views.make_overlay_view(i);
    std::shared_ptr<Panel> panel = make_panel(panel_description);
    std::shared_ptr<View> view = panel->view();
    if (!view) fatal("overlay view could not be made");
    if (frame.contains(mouse_location)) {
      mouse_display = i;
      // Flips the pointer from global coordinates with y measured up from the bottom into view
      // coordinates. For example, frame {0, 0, 1440, 900} with the pointer at (100, 800) gives
      // (100, 100). With no frame containing the pointer, display 0 and (0, 0) are used; with
      // overlapping frames, the last one wins.
      mouse = {mouse_location.x - frame.x, frame.y + frame.height - mouse_location.y};
    }
    state.displays.push_back({std::move(images[i]), d, std::nullopt});
    state.panels.push_back(std::move(panel));
    state.views.push_back(std::move(view));
  }

  state.windows = std::move(windows);
  state.windows_listed = windows_listed;
  state.selection_display = mouse_display;
  state.mouse_display = mouse_display;
  state.mouse = mouse;
  // The colour index is limited to 0–7, the range that digits 1 to 8 pick.
  state.color_index = std::min<uint64_t>(settings.last_color, 7);
  state.stroke_width = clamp_stroke_width(settings.last_width);
  state.magnifier = settings.magnifier;
  state.intent = intent;

  // Copies the panel pointers before the state moves into the slot, so show and take_keyboard run
  // after the borrow has ended.
  std::vector<std::shared_ptr<Panel>> panels = state.panels;
  {
    auto slot = overlay_slot().borrow_mut("overlay");
    slot.value() = std::move(state);  // an old state is dropped
    // A window under the pointer is highlighted from the first frame.
    refresh_window_highlight(*slot);
    // The panels show this whole when they appear.
    note_views_shown(*slot);
  }
  for (size_t i = 0; i < panels.size(); ++i) {
    panels[i]->show();
    // Only the panel under the pointer takes the keyboard.
    if (i == mouse_display) panels[i]->take_keyboard();
  }
  Service<Application>::get().set_cursor(CursorKind::Crosshair);
}

}  // namespace kv
