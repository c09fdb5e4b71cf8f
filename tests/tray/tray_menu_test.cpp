// The status menu as the tray shows it: the chosen shortcut beside Capture
// Area and in the Shortcut submenu, written as this desktop writes keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "app/status_menu.h"
#include "hotkey/hotkey_choice.h"
#include "platform/qt/qt_status_item.h"
#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/menu_helpers.h"
#include "support/scoped_home.h"
#include "ui/texts.h"

namespace kv {
namespace {

// The texts of `menu`'s actions, submenus by their titles, in order.
void add_texts(const QMenu& menu, std::vector<std::string>& out) {
  for (QAction* a : menu.actions()) {
    if (a->isSeparator()) continue;
    out.push_back(a->text().toStdString());
    if (a->menu()) add_texts(*a->menu(), out);
  }
}

// The action of `menu` (or its submenus) whose text starts with `title`.
const QAction* find_action(const QMenu& menu, const std::string& title) {
  for (QAction* a : menu.actions()) {
    if (a->text().toStdString().starts_with(title)) return a;
    if (a->menu())
      if (const QAction* in = find_action(*a->menu(), title)) return in;
  }
  return nullptr;
}

TEST(TrayMenu, TheShortcutBesideCaptureAreaAndInItsSubmenuIsWrittenAsThisDesktopWritesKeys) {
  int argc = 1;
  char name[] = "tray_menu_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  testing::ScopedHome home;
  testing::NullMenuTarget target;
  for (size_t row = 0; row < hotkey_choice_count(); ++row) {
    const HotkeyChoice& choice = hotkey_choice_at(row);
    SCOPED_TRACE(std::string(choice.id));
    Settings s = default_settings();
    s.hotkey = std::string(choice.id);
    set_settings_for_testing(s);
    const std::shared_ptr<Menu> model = make_status_menu(&target, false);
    std::unique_ptr<QMenu> menu(render_menu(model, *model, nullptr));

    // Beside Capture Area: the keys the Shortcut submenu names, without the
    // note some rows add ("F13 (Print Screen on PC keyboards)": "F13").
    const std::string label(choice.label);
    const std::string keys = label.substr(0, label.find(" ("));
    const QAction* capture = find_action(*menu, "Capture Area");
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->text().toStdString(), "Capture Area\t" + keys);
    const QAction* chosen = find_action(*menu, label);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isChecked());
    ASSERT_TRUE(find_action(*menu, kOpenSaveFolderTitle));

    std::vector<std::string> texts;
    add_texts(*menu, texts);
    for (const std::string& t : texts)
      for (const char* foreign : {"\u2318", "\u2325", "\u2303", "\u21E7", "macOS", "Finder"})
        EXPECT_EQ(t.find(foreign), std::string::npos) << t;
  }
  reset_settings_for_testing();
}

}  // namespace
}  // namespace kv
