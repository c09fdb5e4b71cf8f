/*
 * Builds the status item's menu from one settings snapshot plus what the platform services report
 * at call time. make_status_menu lays out the top items and hangs the Shortcut, Save Folder and
 * Format submenus built by the helpers below. Each checkable row gets a tag and an on or off state
 * from the snapshot, so the target's actions tell rows apart by tag under one action name.
 * Services that may be absent (key grab, login item, screen access) are fetched with get_if, and
 * each absence has a fixed fallback.
 */
#include "app/status_menu.h"

#include "base/service.h"
#include "base/text.h"
#include "hotkey/hotkey_choice.h"
#include "hotkey/hotkey_status.h"
#include "platform/key_grab.h"
#include "platform/login_item.h"
#include "platform/screen_access.h"
#include "settings/settings.h"
#include "ui/texts.h"

namespace kv {

MenuItem make_menu_item(MenuTarget* target, std::string_view title, std::string_view action,
                        std::string_view key_equivalent) {
  MenuItem item;
  item.title = std::string(title);
  item.action = std::string(action);
  item.key_equivalent = std::string(key_equivalent);
  // Items without an action, such as information rows and submenu parents, get no target even when
  // one is passed.
  if (!action.empty()) item.target = target;
  return item;
}

std::string menu_key_equivalent(uint32_t key_code) {
  switch (key_code) {
    case 1: return "s";
    case 19: return "2";
    case 21: return "4";
    case 105: return "\uF710";  // the F13 function key
    // An unlisted code gives an empty key equivalent, so the item shows its title with no key.
    default: return "";
  }
}

uint64_t menu_modifier_mask(uint32_t m) {
  const uint64_t x = m;
  // Each shift moves one hotkey bit onto a menu flag and its mask drops the rest: 0x100 becomes
  // 0x100000, 0x200 and 0x800 become 0x20000 and 0x80000, and 0x1000 becomes 0x40000. For example,
  // 0x300 gives 0x120000.
  return ((x << 8) & 0xa0000) | ((x << 12) & 0x100000) | ((x << 6) & 0x40000);
}

namespace {

MenuItem with_tag_and_state(MenuItem item, int64_t tag, bool on) {
  item.tag = tag;
  item.state = on ? 1 : 0;
  return item;
}

MenuItem submenu_item(MenuTarget* target, std::string_view title, std::shared_ptr<Menu> submenu) {
  MenuItem item = make_menu_item(target, title, "", "");
  item.submenu = std::move(submenu);
  return item;
}

// Whether the shortcut is the desktop's to choose: no program can grab
// keys there (a Wayland session).
bool desktop_chooses_shortcut() {
  const KeyGrab* grab = Service<KeyGrab>::get_if();
  // With no KeyGrab service installed, programs count as able to grab keys, so the choice rows are
  // offered.
  return grab && !grab->grabs_keys();
}

// `active`: whether the stored shortcut works; when another program holds
// it, no row is on.
std::shared_ptr<Menu> shortcut_menu(MenuTarget* target, const Settings& s, bool active) {
  auto menu = std::make_shared<Menu>();
  if (desktop_chooses_shortcut()) {
    // Two lines of information, no choice.
    menu->add_item(make_menu_item(target, kDesktopShortcutTitle, "", ""));
    menu->add_item(make_menu_item(target, kDesktopShortcutCommandTitle, "", ""));
    return menu;
  }
  for (size_t row = 0; row < hotkey_choice_count(); ++row) {
    const HotkeyChoice& c = hotkey_choice_at(row);
    // The tag is the row's index into the hotkey choices. A row is on only when the stored
    // shortcut works and its id matches the stored one.
    menu->add_item(with_tag_and_state(make_menu_item(target, c.label, "setHotkey:", ""),
                                      static_cast<int64_t>(row), active && c.id == s.hotkey));
  }
  return menu;
}

std::shared_ptr<Menu> save_folder_menu(MenuTarget* target, const Settings& s) {
  const std::string home = home_folder();
  const std::string home_text = utf8_lossy(home);
  const std::string desktop = standard_save_folder("Desktop");
  const std::string pictures = standard_save_folder("Pictures");
  auto menu = std::make_shared<Menu>();
  menu->add_item(with_tag_and_state(make_menu_item(target, "Desktop", "setFolder:", ""), 0,
                                    s.save_dir == desktop));
  menu->add_item(with_tag_and_state(make_menu_item(target, "Pictures", "setFolder:", ""), 1,
                                    s.save_dir == pictures));
  // Matched by exact string comparison with the standard folders' paths, so any other spelling of
  // the same folder falls under Other.
  const bool fixed = s.save_dir == desktop || s.save_dir == pictures;
  std::string other = "Other\u2026";
  if (!fixed) {
    // A text prefix, not a path one: with HOME /Users/ann, /Users/anna/x
    // shows as ~a/x.
    const std::string shown = s.save_dir.starts_with(home_text)
                                  ? "~" + s.save_dir.substr(home_text.size())
                                  : s.save_dir;
    other = "Other: " + shown;
  }
  // Tags 0 to 2 tell the folder rows apart. Other is on whenever neither standard folder matched,
  // and it then shows the current folder after the colon.
  menu->add_item(with_tag_and_state(make_menu_item(target, other, "chooseFolder:", ""), 2, !fixed));
  menu->add_item(MenuItem::separator_item());
  menu->add_item(make_menu_item(target, kOpenSaveFolderTitle, "revealFolder:", ""));
  return menu;
}

std::shared_ptr<Menu> format_menu(MenuTarget* target, const Settings& s) {
  auto menu = std::make_shared<Menu>();
  // A stored format other than "png" or "jpg" leaves both rows off.
  menu->add_item(with_tag_and_state(make_menu_item(target, "PNG", "setFormat:", ""), 0, s.format == "png"));
  menu->add_item(with_tag_and_state(make_menu_item(target, "JPEG", "setFormat:", ""), 1, s.format == "jpg"));
  return menu;
}

}  // namespace

std::shared_ptr<Menu> make_status_menu(MenuTarget* target, bool has_updater) {
  // One snapshot feeds every row, so all submenus show the same settings even if they change while
  // the menu is built.
  const Settings s = settings_snapshot();
  auto menu = std::make_shared<Menu>();
  menu->autoenables_items = false;  // every top item always enabled

  const bool shortcut_active = !hotkey_unavailable();
  const HotkeyChoice choice = hotkey_choice_for_id(s.hotkey);
  const bool desktop_shortcut = desktop_chooses_shortcut();
  // The key appears only when the shortcut works and the program itself grabs it; otherwise
  // Capture Area has no key equivalent and no mask.
  const bool shows_key = shortcut_active && !desktop_shortcut;
  MenuItem capture = make_menu_item(target, "Capture Area", "capture:",
                                    shows_key ? menu_key_equivalent(choice.key_code) : "");
  // Set also when 0 (F13), so that item shows the key alone.
  if (shows_key) capture.key_equivalent_modifier_mask = menu_modifier_mask(choice.modifiers);
  menu->add_item(std::move(capture));
  menu->add_item(make_menu_item(target, "Capture Text (OCR)", "captureText:", ""));
  menu->add_item(make_menu_item(target, "Pin Area to Screen", "capturePin:", ""));
  menu->add_item(make_menu_item(target, "Scrolling Capture", "captureScroll:", ""));
  menu->add_item(MenuItem::separator_item());

  menu->add_item(submenu_item(target, "Shortcut", shortcut_menu(target, s, shortcut_active)));
  menu->add_item(submenu_item(target, "Save Folder", save_folder_menu(target, s)));
  menu->add_item(submenu_item(target, "Format", format_menu(target, s)));

  menu->add_item(with_tag_and_state(make_menu_item(target, "Magnifier While Selecting", "toggleMagnifier:", ""),
                                    0, s.magnifier));
  const LoginItemService* login = Service<LoginItemService>::get_if();
  // Only status 1 checks Open at Login; a missing service reads as 0, unchecked.
  const int login_status = login ? login->status() : 0;
  menu->add_item(with_tag_and_state(make_menu_item(target, "Open at Login", "toggleLogin:", ""), 0,
                                    login_status == 1));
  menu->add_item(MenuItem::separator_item());

  const ScreenAccess* access = Service<ScreenAccess>::get_if();
  // The permissions row appears only when a ScreenAccess service exists and its preflight fails.
  if (access && !access->preflight())
    menu->add_item(make_menu_item(target, kScreenAccessMenuTitle, "openPermissions:", ""));
  menu->add_item(make_menu_item(target, "About Kestrovin", "about:", ""));
  if (has_updater) menu->add_item(make_menu_item(target, "Check for Updates\u2026", "checkForUpdates:", ""));
  // Ctrl+Q, as programs write Quit on this desktop.
  MenuItem quit = make_menu_item(target, "Quit Kestrovin", "quit:", "q");
  quit.key_equivalent_modifier_mask = kModifierControl;
  menu->add_item(std::move(quit));
  return menu;
}

}  // namespace kv
