/*
 * Tests filter_capture_windows, which turns raw window-list entries into capture windows. It drops
 * entries that are too small, nearly transparent, on layer 20, owned by the given pid, or missing
 * a layer, bounds or height. It fills in defaults for a missing name and an unusable pid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/screen_listing.h"

namespace kv {
namespace {

// Builds an entry at (10, 20) owned by App; only layer, pid, alpha and size vary between cases.
WindowListEntry window(double layer, double pid, std::optional<double> alpha, double w, double h) {
  WindowListEntry e;
  e.layer = layer;
  e.owner_pid = pid;
  e.alpha = alpha;
  e.bounds = WindowBoundsEntry{10, 20, w, h};
  e.owner_name = "App";
  return e;
}

TEST(WindowFilter, TableOfRules) {
  constexpr int64_t kOwnPid = 4242;
  struct Case {
    const char* what;
    WindowListEntry entry;
    bool listed;
  } cases[] = {
      {"normal window", window(0, 100, 1.0, 400, 300), true},
      {"width 39", window(0, 100, 1.0, 39, 300), false},
      {"width 40", window(0, 100, 1.0, 40, 40), true},
      {"height 39", window(0, 100, 1.0, 400, 39), false},
      {"alpha 0.01", window(0, 100, 0.01, 400, 300), false},
      {"alpha 0.011", window(0, 100, 0.011, 400, 300), true},
      {"no alpha", window(0, 100, std::nullopt, 400, 300), true},
      {"our own window", window(0, kOwnPid, 1.0, 400, 300), false},
      {"dock layer", window(20, 100, 1.0, 400, 300), false},
      {"fractional pid of ours", window(0, kOwnPid + 0.9, 1.0, 400, 300), false},
  };
  // Edge values: a width or height of 39 is dropped while 40 is kept; alpha 0.01 is dropped while
  // 0.011 and a missing alpha are kept. A pid of 4242.9 still counts as the own pid 4242.
  for (auto& c : cases) {
    auto out = filter_capture_windows({c.entry}, kOwnPid);
    EXPECT_EQ(out.size(), c.listed ? 1u : 0u) << c.what;
  }

  WindowListEntry no_layer = window(0, 100, 1.0, 400, 300);
  no_layer.layer.reset();
  WindowListEntry no_height = window(0, 100, 1.0, 400, 300);
  no_height.bounds->height.reset();
  WindowListEntry no_bounds = window(0, 100, 1.0, 400, 300);
  no_bounds.bounds.reset();
  WindowListEntry nan_pid = window(0, NAN, 1.0, 400, 300);
  WindowListEntry no_name = window(0, 100, 1.0, 400, 300);
  no_name.owner_name.reset();
  WindowListEntry huge_pid = window(0, 1e30, 1.0, 400, 300);

  // A missing layer, height or bounds drops the entry.
  EXPECT_TRUE(filter_capture_windows({no_layer, no_height, no_bounds}, kOwnPid).empty());
  auto kept = filter_capture_windows({nan_pid, no_name, huge_pid}, kOwnPid);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].owner_pid, 0) << "a pid that is not a number counts as 0";
  EXPECT_EQ(kept[1].owner_name, "");
  EXPECT_EQ(kept[2].owner_pid, -1) << "saturated to the 64-bit maximum, low 32 bits kept";
  // The kept entry carries the bounds it was given: x 10 and height 300.
  EXPECT_EQ(kept[1].x, 10);
  EXPECT_EQ(kept[1].height, 300);
}

TEST(WindowFilter, OwnPidZeroSkipsWindowsWithoutPid) {
  WindowListEntry e = window(0, 0, 1.0, 400, 300);
  e.owner_pid.reset();
  // With an own pid of 0, an entry without a pid is dropped as if it were ours; with 7, the same
  // entry is kept.
  EXPECT_TRUE(filter_capture_windows({e}, 0).empty());
  EXPECT_EQ(filter_capture_windows({e}, 7).size(), 1u);
}

}  // namespace
}  // namespace kv
