// Context menus in a Wayland session, on layer surfaces of our own (a Qt
// menu cannot pop up from a surface of another connection): the menu on
// the overlay layer, taking the keyboard while it is up, and a clear
// surface over each output beneath it that closes it on a click elsewhere.
// Up and Down choose an item, Return runs it, Escape closes; a click runs
// the item under the pointer. The surface that had the keyboard before
// gets it back when the menu goes, and only then does the item's action
// run, with the menu kept alive until it has.
#pragma once

#include <memory>

#include "platform/menu.h"

namespace kv {

// The menu's rows, in points: an item's row, and the space above the first.
inline constexpr double kContextMenuRowHeight = 24;
inline constexpr double kContextMenuPadding = 4;

class WaylandDisplay;
class WaylandSeat;
class OpenWaylandMenu;

class WaylandContextMenus : public ContextMenus {
 public:
  WaylandContextMenus(WaylandDisplay& display, WaylandSeat& seat);
  ~WaylandContextMenus() override;
  void pop_up_context_menu(std::shared_ptr<Menu> menu, Point location) override;
  // Whether a menu is up.
  bool is_open() const { return open_ != nullptr; }

 private:
  friend class OpenWaylandMenu;
  void close(const MenuItem* chosen);

  WaylandDisplay& display_;
  WaylandSeat& seat_;
  std::unique_ptr<OpenWaylandMenu> open_;
};

}  // namespace kv
