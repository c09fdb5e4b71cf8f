// Every text the user reads in the menus, the tooltips, the toasts, the
// panels and the alert speaks this desktop's language: keys as "Ctrl+S",
// folders and settings this desktop has.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/status_menu.h"
#include "capture/capture_types.h"
#include "hotkey/hotkey_choice.h"
#include "overlay/editor/frame_geometry.h"
#include "overlay/editor/notice.h"
#include "overlay/editor/toolbar_layout.h"
#include "pin/pin_view.h"
#include "scroll/scroll_status_text.h"
#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/fake_capture.h"
#include "support/fake_platform.h"
#include "support/menu_helpers.h"
#include "support/scoped_home.h"
#include "ui/permission_alert.h"
#include "ui/texts.h"

namespace kv {
namespace {

// Words of another platform: its key symbols (Command, Option, Control,
// Shift), its name, its file manager and its settings folder.
constexpr std::string_view kForeign[] = {"\u2318", "\u2325", "\u2303", "\u21E7",
                                         "macOS",  "Finder", "Library/Application Support"};

::testing::AssertionResult in_this_desktops_words(const std::string& text) {
  for (std::string_view word : kForeign)
    if (text.find(word) != std::string::npos)
      return ::testing::AssertionFailure() << "\"" << text << "\" says \"" << word << "\"";
  return ::testing::AssertionSuccess();
}

// Every title of `menu` and its submenus.
void add_titles(const Menu& menu, std::vector<std::string>& out) {
  for (const MenuItem& item : menu.items) {
    if (item.separator) continue;
    out.push_back(item.title);
    if (item.submenu) add_titles(*item.submenu, out);
  }
}

// A session where the desktop, not the program, owns the shortcut keys.
struct DesktopKeys : testing::FakeKeyGrab {
  bool grabs_keys() const override { return false; }
};

class UserTexts : public ::testing::Test {
 protected:
  void TearDown() override { reset_settings_for_testing(); }
  testing::ScopedHome home_;
  testing::NullMenuTarget target_;
};

TEST_F(UserTexts, MenusTooltipsToastsPanelsAndTheAlertSpeakThisDesktopsWords) {
  std::vector<std::string> texts = {
      kCopiedToClipboardMessage, kOpenSaveFolderTitle,    kCaptureFailedMessage,      kScreenAccessAlertMessage,
      kScreenAccessAlertInformative, kScreenAccessAskButton, kScreenAccessLaterButton, kScreenAccessMenuTitle,
      kScrollCopiedMessage,      kScrollNotCopiedMessage, kDesktopShortcutTitle,      kDesktopShortcutCommandTitle,
      kScrollStartText,
  };

  // The status menu in every state that changes what it shows: each
  // shortcut, without screen access, with an updater, and where the desktop
  // chooses the shortcut.
  testing::FakePlatform platform;
  setenv("HOME", "/home/ann", 1);
  const size_t before_menus = texts.size();
  for (bool desktop_keys : {false, true}) {
    DesktopKeys desktop;
    std::optional<Service<KeyGrab>::Scoped> keys;
    if (desktop_keys) keys.emplace(&desktop);
    for (size_t row = 0; row < hotkey_choice_count(); ++row)
      for (bool access : {true, false})
        for (bool updater : {false, true}) {
          set_settings_for_testing({std::string(hotkey_choice_at(row).id), "/home/ann/Shots", "png", true, false, 0, 3.0});
          platform.access.granted = access;
          add_titles(*make_status_menu(&target_, updater), texts);
        }
  }
  const std::vector<std::string> menus(texts.begin() + static_cast<std::ptrdiff_t>(before_menus), texts.end());
  // The walk reached the items this desktop words differently.
  for (const std::string& must : {std::string(kOpenSaveFolderTitle), std::string(kScreenAccessMenuTitle),
                                  std::string(hotkey_choice_at(0).label), std::string(kDesktopShortcutTitle)})
    EXPECT_NE(std::find(menus.begin(), menus.end(), must), menus.end()) << must;

  // A pin's context menu.
  auto pin = std::make_shared<KestrovinPinView>(testing::solid_image(4, 4), 1, 1.0);
  pin->right_mouse_down({});
  ASSERT_EQ(platform.context_menus.pop_ups.size(), 1u);
  add_titles(*platform.context_menus.pop_ups[0].menu, texts);

  // The alert, as the user would see it.
  testing::FakeAlerts alerts;
  Service<Alerts>::Scoped alerts_installed(&alerts);
  show_permission_alert();
  ASSERT_EQ(alerts.shown.size(), 1u);
  texts.push_back(alerts.shown[0].message);
  texts.push_back(alerts.shown[0].informative);
  for (const std::string& b : alerts.shown[0].buttons) texts.push_back(b);

  // The toolbar's tooltips, the overlay's hints and notices, the scrolling
  // capture's status texts, and the shortcut toast's label.
  for (const ToolbarRow& row : kToolbarTable) texts.emplace_back(row.tooltip);
  for (Tool tool : {Tool::None, Tool::Ruler})
    for (CaptureIntent intent : {CaptureIntent::Area, CaptureIntent::Text, CaptureIntent::Pin, CaptureIntent::Scroll})
      texts.emplace_back(hint_text(tool, intent));
  texts.push_back(size_notice(3.5));
  for (ScrollFrameOutcome outcome : {ScrollFrameOutcome::Appended, ScrollFrameOutcome::TooFast,
                                     ScrollFrameOutcome::HeightLimit})
    texts.push_back(scroll_status_text(outcome, 1234, 112, false));
  for (const std::string& t : widest_scroll_status_texts(112)) texts.push_back(t);

  for (const std::string& text : texts) EXPECT_TRUE(in_this_desktops_words(text));
}

}  // namespace
}  // namespace kv
