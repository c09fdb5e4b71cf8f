// Looking into menu models in tests.
#pragma once

#include <string_view>

#include "platform/menu.h"

namespace kv::testing {

// A target that does nothing with the actions it gets.
struct NullMenuTarget : MenuTarget {
  void perform_action(std::string_view, const MenuItem*) override {}
};

// The item of `menu` titled `title`, or none.
inline const MenuItem* find_item(const Menu& menu, std::string_view title) {
  for (const MenuItem& i : menu.items)
    if (i.title == title) return &i;
  return nullptr;
}

}  // namespace kv::testing
