// What the compositors' window lists are checked for alike.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/window_list.h"

namespace kv {

// The list holds one window, of process `pid`, and nothing else is known of
// it: no rectangle, no owner, no title (the capture leaves it out).
inline ::testing::AssertionResult only_a_bare_window_of(const std::optional<std::vector<WindowListEntry>>& list,
                                                        double pid) {
  if (!list) return ::testing::AssertionFailure() << "no list";
  if (list->size() != 1) return ::testing::AssertionFailure() << list->size() << " windows";
  const WindowListEntry& w = list->front();
  if (w.owner_pid != pid) return ::testing::AssertionFailure() << "another process";
  if (w.bounds || w.owner_name || !w.title.empty()) return ::testing::AssertionFailure() << "more than its pid";
  return ::testing::AssertionSuccess();
}

}  // namespace kv
