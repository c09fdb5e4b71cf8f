/*
 * Turns the raw values of a top-level window's X properties into what the window list reports. A
 * window's type names give its layer through a fixed table, the class part of WM_CLASS is
 * extracted, Latin-1 text becomes UTF-8 and opacity is scaled to 0..1. Everything works on bytes
 * already read, with no display.
 */
#include "platform/x11/window_properties.h"

#include <algorithm>
#include <array>


namespace kv {
namespace {

struct TypeLayer {
  std::string_view name;
  std::optional<double> layer;  // none: a desktop element
};

// Names are unique, so the order here only sets the order in which known_window_types returns
// them.
constexpr std::array<TypeLayer, 14> kTypes{{
    {"_NET_WM_WINDOW_TYPE_DESKTOP", std::nullopt},
    {"_NET_WM_WINDOW_TYPE_NORMAL", kLayerNormal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", kLayerNormal},
    {"_NET_WM_WINDOW_TYPE_UTILITY", kLayerNormal},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", kLayerNormal},
    {"_NET_WM_WINDOW_TYPE_SPLASH", kLayerNormal},
    {"_NET_WM_WINDOW_TYPE_DOCK", kLayerDock},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", kLayerPopup},
    {"_NET_WM_WINDOW_TYPE_MENU", kLayerPopup},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", kLayerPopup},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", kLayerPopup},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", kLayerPopup},
    {"_NET_WM_WINDOW_TYPE_COMBO", kLayerPopup},
    {"_NET_WM_WINDOW_TYPE_DND", kLayerPopup},
}};

}  // namespace

std::optional<double> layer_for_window_types(const std::vector<std::string>& type_names, bool override_redirect) {
  std::optional<double> layer = kLayerNormal;
  for (const auto& name : type_names) {
    auto it = std::find_if(kTypes.begin(), kTypes.end(), [&](const TypeLayer& t) { return t.name == name; });
    if (it != kTypes.end()) {
      // The first name the table knows decides, and later names are ignored even when known;
      // unknown or empty names are skipped, so {"", "_NET_WM_WINDOW_TYPE_DOCK",
      // "_NET_WM_WINDOW_TYPE_NORMAL"} gives 20.
      layer = it->layer;
      break;
    }
  }
  if (!layer) return std::nullopt;
  // Only the normal layer is raised: an override-redirect dock stays at 20, and a desktop element
  // has already returned none.
  if (override_redirect && *layer == kLayerNormal) return kLayerPopup;
  return layer;
}

std::vector<std::string_view> known_window_types() {
  std::vector<std::string_view> out;
  for (const auto& t : kTypes) out.push_back(t.name);
  return out;
}

std::optional<std::string> wm_class_name(std::string_view value) {
  const size_t end_of_instance = value.find('\0');
  // Without a NUL there is no separator after the instance, so there is no class part.
  if (end_of_instance == std::string_view::npos) return std::nullopt;
  std::string_view cls = value.substr(end_of_instance + 1);
  // The class ends at the next NUL or at the end of the value: "xterm\0XTerm\0" gives "XTerm".
  cls = cls.substr(0, cls.find('\0'));
  if (cls.empty()) return std::nullopt;
  return latin1_to_utf8(cls);
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Every byte from 0x80 to 0xff is a code point below 0x800, so it takes exactly two UTF-8
      // bytes: 0xe9 becomes 0xc3 0xa9.
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

// Dividing by 0xffffffff maps the full value to exactly 1.0 and 0 to 0.
double opacity_from_cardinal(uint32_t value) { return static_cast<double>(value) / 4294967295.0; }

}  // namespace kv
