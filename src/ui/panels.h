// Panels shared by the overlay, pins, scrolling capture and the toast, and
// the screen under the pointer.
#pragma once

#include <memory>
#include <optional>

#include "base/geometry.h"
#include "platform/panel.h"
#include "platform/screens.h"

namespace kv {

// Window collection behaviour: on every space, stationary, left out of
// window cycling, beside full-screen applications.
constexpr uint64_t kCollectionAllSpacesAuxiliary = 1 + 16 + 64 + 256;

// A borderless, non-activating panel that can take the keyboard.
std::unique_ptr<Panel> make_key_panel(Rect content_rect);
// A borderless, non-activating, transparent, shadowless panel on every
// space.
std::unique_ptr<Panel> make_hud_panel(Rect content_rect);
// The first screen whose frame holds the pointer (every edge included),
// else the main screen, else none.
std::optional<ScreenInfo> screen_under_mouse();

}  // namespace kv
