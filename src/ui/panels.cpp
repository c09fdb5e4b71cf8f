#include "ui/panels.h"

#include "base/fatal.h"
#include "base/service.h"

namespace kv {

std::unique_ptr<Panel> make_key_panel(Rect content_rect) {
  auto panel = Service<PanelFactory>::get().make_key_panel(content_rect);
  if (!panel) fatal("panel could not be made");
  return panel;
}

std::unique_ptr<Panel> make_hud_panel(Rect content_rect) {
  auto panel = Service<PanelFactory>::get().make_plain_panel(content_rect);
  if (!panel) fatal("panel could not be made");
  panel->setOpaque(false);
  panel->setBackgroundClear();
  panel->setHasShadow(false);
  panel->setCollectionBehavior(kCollectionAllSpacesAuxiliary);
  return panel;
}

std::optional<ScreenInfo> screen_under_mouse() {
  const Screens& screens = Service<Screens>::get();
  const Point p = screens.mouse_location();
  for (const ScreenInfo& s : screens.screens())
    if (s.frame.contains(p)) return s;
  return screens.main_screen();
}

}  // namespace kv
