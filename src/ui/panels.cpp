/*
 * Builds descriptions for keyboard-taking and HUD panels, turns a description into a panel through
 * the registered PanelFactory service, and finds the screen holding the pointer through the
 * Screens service.
 */
#include "ui/panels.h"

#include "base/fatal.h"
#include "base/service.h"

namespace kv {

PanelDescription make_key_panel(PanelRole role, Rect content_rect) {
  PanelDescription d;
  d.role = role;
  d.frame = content_rect;
  d.keyboard = PanelKeyboard::WhenTaken;
  return d;
}

PanelDescription make_hud_panel(PanelRole role, Rect content_rect) {
  PanelDescription d;
  d.role = role;
  d.frame = content_rect;
  d.keyboard = PanelKeyboard::Never;
  d.background = ClearBackground{};
  d.shadow = false;
  d.on_every_workspace = true;
  return d;
}

std::unique_ptr<Panel> make_panel(const PanelDescription& description) {
  auto panel = Service<PanelFactory>::get().make_panel(description);
  if (!panel) fatal("panel could not be made");
  return panel;
}

std::optional<ScreenInfo> screen_under_mouse() {
  const Screens& screens = Service<Screens>::get();
  const Point p = screens.mouse_location();
  for (const ScreenInfo& s : screens.screens())
    if (s.frame.contains(p)) return s;
  // When no screen frame holds the pointer, the main screen's optional result is returned, which
  // also covers having no screen at all.
  return screens.main_screen();
}

}  // namespace kv
