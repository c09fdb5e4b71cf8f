// Menus as plain data: what the status item shows. The platform renders a
// Menu as it is; tests read it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "platform/events.h"

namespace kv {

class Menu;
struct MenuItem;

// Receives the actions of menu items, by selector name ("capture:").
class MenuTarget {
 public:
  virtual ~MenuTarget() = default;
  virtual void perform_action(std::string_view action, const MenuItem* sender) = 0;
};

struct MenuItem {
  bool separator = false;
  std::string title;
  std::string action;          // empty: no action
  MenuTarget* target = nullptr;
  std::string key_equivalent;  // shown beside the title; empty: none
  uint64_t key_equivalent_modifier_mask = kModifierCommand;  // Super by default
  int64_t tag = 0;
  int state = 0;  // 1 shows a check mark
  std::shared_ptr<Menu> submenu;

  static MenuItem separator_item() {
    MenuItem m;
    m.separator = true;
    return m;
  }
};

class Menu {
 public:
  std::vector<MenuItem> items;
  bool autoenables_items = true;

  void add_item(MenuItem item) { items.push_back(std::move(item)); }
};

// The status-bar (tray) item.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  virtual void set_symbol_image(const std::string& symbol, const std::string& description) = 0;
  virtual void set_menu(std::shared_ptr<Menu> menu) = 0;
  virtual std::shared_ptr<Menu> menu() const = 0;
  // Opens the menu at `location` (screen coordinates).
  virtual void pop_up_menu(Point location) = 0;
};

// Menus that pop up for a moment, for a context menu.
class ContextMenus {
 public:
  virtual ~ContextMenus() = default;
  // Shows `menu` with its top-left corner at `location` (screen
  // coordinates) and returns at once; an item's action runs once the menu
  // is gone, with the menu kept alive until then.
  virtual void pop_up_context_menu(std::shared_ptr<Menu> menu, Point location) = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // A variable-length item; it docks as soon as a status area exists.
  virtual std::unique_ptr<StatusItem> status_item() = 0;
};

}  // namespace kv
