// Panels shared by the overlay, pins, scrolling capture and the toast, and
// the screen under the pointer.
#pragma once

#include <memory>
#include <optional>

#include "base/geometry.h"
#include "platform/panel.h"
#include "platform/screens.h"

namespace kv {

// A panel that can take the keyboard, at `content_rect` in screen
// coordinates. Level, shadow, background and content are the caller's.
PanelDescription make_key_panel(PanelRole role, Rect content_rect);
// A transparent, shadowless panel on every workspace that never takes the
// keyboard, at `content_rect` in screen coordinates.
PanelDescription make_hud_panel(PanelRole role, Rect content_rect);
// Makes the panel a description asks for; failing to is a fatal error.
std::unique_ptr<Panel> make_panel(const PanelDescription& description);

// The first screen whose frame holds the pointer (every edge included),
// else the main screen, else none.
std::optional<ScreenInfo> screen_under_mouse();

}  // namespace kv
