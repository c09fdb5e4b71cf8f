/*
 * Checks the pure helpers that read X window properties. They cover the list layer from
 * _NET_WM_WINDOW_TYPE atoms and override-redirect, and the class name in WM_CLASS. They also cover
 * turning Latin-1 into UTF-8, and the 32-bit opacity cardinal as a fraction.
 */
#include "platform/x11/window_properties.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace kv {
namespace {

// A nullopt layer means the window is not listed at all, as for desktop windows. Override-redirect
// windows count as popups unless their type says dock or desktop.
TEST(WindowProperties, LayerFromWindowTypes) {
  struct Case {
    std::vector<std::string> types;
    bool override_redirect;
    std::optional<double> want;
  } cases[] = {
      {{}, false, 0},
      {{"_NET_WM_WINDOW_TYPE_NORMAL"}, false, 0},
      {{"_NET_WM_WINDOW_TYPE_DIALOG"}, false, 0},
      {{"_NET_WM_WINDOW_TYPE_UTILITY"}, false, 0},
      {{"_NET_WM_WINDOW_TYPE_TOOLBAR"}, false, 0},
      {{"_NET_WM_WINDOW_TYPE_SPLASH"}, false, 0},
      {{"_NET_WM_WINDOW_TYPE_DOCK"}, false, kLayerDock},
      {{"_NET_WM_WINDOW_TYPE_NOTIFICATION"}, false, kLayerPopup},
      {{"_NET_WM_WINDOW_TYPE_POPUP_MENU"}, false, kLayerPopup},
      {{"_NET_WM_WINDOW_TYPE_TOOLTIP"}, false, kLayerPopup},
      {{"_NET_WM_WINDOW_TYPE_DESKTOP"}, false, std::nullopt},
      // The first type the list knows decides.
      {{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"}, false, kLayerDock},
      {{"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP"}, false, 0},
      {{"", "_NET_WM_WINDOW_TYPE_DESKTOP"}, false, std::nullopt},
      // Windows the manager never sees.
      {{}, true, kLayerPopup},
      {{"_NET_WM_WINDOW_TYPE_NORMAL"}, true, kLayerPopup},
      {{"_NET_WM_WINDOW_TYPE_DOCK"}, true, kLayerDock},
      {{"_NET_WM_WINDOW_TYPE_DESKTOP"}, true, std::nullopt},
  };
  // The failure message names the last type of the case, or "(none)".
  for (const auto& c : cases)
    EXPECT_EQ(layer_for_window_types(c.types, c.override_redirect), c.want)
        << (c.types.empty() ? "(none)" : c.types.back()) << " override " << c.override_redirect;
}

TEST(WindowProperties, ClassNameAndTexts) {
  // WM_CLASS holds the instance and then the class, each ending in NUL. The class is the second
  // string.
  EXPECT_EQ(wm_class_name("xterm\0XTerm\0"s), "XTerm");
  EXPECT_EQ(wm_class_name("xterm\0XTerm"s), "XTerm");  // without the final NUL
  // Bytes are read as Latin-1, so 0xE9 comes out as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(wm_class_name("caf\xe9\0Caf\xe9\0"s), "Caf\xc3\xa9");  // Latin-1
  EXPECT_EQ(wm_class_name("only-instance"), std::nullopt);
  // An empty class string after the instance counts as no class.
  EXPECT_EQ(wm_class_name("instance\0\0"s), std::nullopt);
  EXPECT_EQ(wm_class_name(""), std::nullopt);
  EXPECT_EQ(latin1_to_utf8("A\xff\x80z"), "A\xc3\xbf\xc2\x80z");
  EXPECT_EQ(opacity_from_cardinal(0), 0.0);
  EXPECT_EQ(opacity_from_cardinal(0xffffffffu), 1.0);
  // The cardinal is divided by 0xffffffff, so 0x80000000 lands just above one half.
  EXPECT_NEAR(opacity_from_cardinal(0x80000000u), 0.5, 1e-9);
}

}  // namespace
}  // namespace kv
