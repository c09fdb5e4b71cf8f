// Context menus rendered from the Menu model and popped up at a point.
#pragma once

#include "platform/menu.h"

namespace kv {

class QtContextMenus : public ContextMenus {
 public:
  void pop_up_context_menu(std::shared_ptr<Menu> menu, Point location) override;
};

}  // namespace kv
