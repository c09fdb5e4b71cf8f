// The meaning of a top-level window's X properties, as the window list
// reports them. Display-free: the values come in as the bytes the server
// returned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Layers of the window list: the capture code only offers layer 0.
inline constexpr double kLayerNormal = 0;   // application windows and their dialogs
inline constexpr double kLayerDock = 20;    // docks, panels, trays
inline constexpr double kLayerPopup = 25;   // notifications, menus, tooltips, override-redirect windows

// The layer of a window from its _NET_WM_WINDOW_TYPE atom names, in the
// client's order of preference (the first known one decides; none known is
// a normal window). None for a desktop element, which is never listed.
// Override-redirect windows the window manager never sees are popups.
std::optional<double> layer_for_window_types(const std::vector<std::string>& type_names, bool override_redirect);

// Every window type name layer_for_window_types knows.
std::vector<std::string_view> known_window_types();

// The class part of a WM_CLASS value ("instance\0class\0"), as UTF-8; none
// when it is missing or empty.
std::optional<std::string> wm_class_name(std::string_view value);

// Text of a STRING property (ISO Latin-1) as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// _NET_WM_WINDOW_OPACITY (0 to 0xffffffff) as 0 to 1.
double opacity_from_cardinal(uint32_t value);

}  // namespace kv
