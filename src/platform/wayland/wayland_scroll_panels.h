// A scrolling capture's panels in a Wayland session, as layer surfaces on
// the overlay layer (sway would tile Qt's windows): the border draws only
// its line and takes no input, so clicks and the wheel reach the window
// beneath; the control panel shows what the Qt panel of its description
// draws (its status label and buttons) and takes clicks on its buttons,
// and Return for the default one while it has the keyboard.
#pragma once

#include <memory>

#include "base/geometry.h"
#include "platform/panel.h"

namespace kv {

class QtPanelFactory;
class WaylandDisplay;
class WaylandSeat;

std::unique_ptr<Panel> make_wayland_scroll_border(const PanelDescription& d, WaylandDisplay& display);
std::unique_ptr<Panel> make_wayland_scroll_controls(const PanelDescription& d, WaylandDisplay& display,
                                                    WaylandSeat& seat, QtPanelFactory& qt);

}  // namespace kv
