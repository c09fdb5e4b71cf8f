// Panels in a Wayland session. The overlays are layer surfaces of our own
// on the overlay layer, one per output, painted in bands (as on X11) into
// wl_shm buffers of the output's device pixels (where the compositor has
// no layer shell, windows of our own fullscreen on their outputs, painted
// the same way); toasts are layer surfaces that take no input, showing
// what the Qt panel of the same description draws; so are a scrolling
// capture's border and control panel (wayland_scroll_panels.h). Pins are
// layer surfaces on the top layer (wayland_pin_panel.h). Every other panel
// is Qt's own window, as elsewhere.
#pragma once

#include <memory>

#include "platform/panel.h"
#include "platform/qt/qt_panel.h"

namespace kv {

class WaylandDisplay;
class WaylandSeat;
class WaylandOverlayPanel;

class WaylandPanelFactory : public PanelFactory {
 public:
  WaylandPanelFactory(WaylandDisplay& display, WaylandSeat& seat);
  ~WaylandPanelFactory() override;
  std::unique_ptr<Panel> make_panel(const PanelDescription& description) override;
  Size label_fitting_size(const std::string& text, double font_size) const override;

 private:
  friend class WaylandOverlayPanel;
  WaylandDisplay& display_;
  WaylandSeat& seat_;
  QtPanelFactory qt_;
  WaylandOverlayPanel* keyboard_holder_ = nullptr;
};

}  // namespace kv
