/*
 * Checks that WheelNotches turns wheel deltas, given in eighths of a degree, into whole notches of
 * 120 each. A remainder carries over while the turn keeps its direction and is dropped when the
 * direction reverses.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/wheel_notches.h"

namespace kv {
namespace {

TEST(WheelNotches, FineStepsAddUpToWholeNotchesInTheirDirection) {
  // For example, with {100, -30, -90}: 100 stays below 120, so it yields 0. Then -30 reverses,
  // which drops the 100. Then -30 - 90 = -120 yields -1.
  struct Case {
    const char* name;
    std::vector<int> eighths;
    std::vector<int> notches;  // what each event hands on
  } cases[] = {
      {"a classic notch is one step", {120, -120, 120}, {1, -1, 1}},
      {"a fast turn in one event", {360, -240}, {3, -2}},
      {"high-resolution wheel", {15, 15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"touchpad", {60, 60, 60, 60}, {0, 1, 0, 1}},
      {"towards the user", {-60, -60, -45, -75}, {0, -1, 0, -1}},
      {"a remainder carries over", {100, 100, 40}, {0, 1, 1}},
      {"turning back drops the old remainder", {100, -30, -90}, {0, 0, -1}},
      {"and again the other way", {-100, 60, 60}, {0, 0, 1}},
      {"a zero event changes nothing", {90, 0, 30}, {0, 0, 1}},
      {"the largest events", {INT_MAX, INT_MIN}, {INT_MAX / 120, INT_MIN / 120}},
  };
  for (const Case& c : cases) {
    // A fresh accumulator for each case, so no remainder leaks from one case into the next.
    WheelNotches wheel;
    std::vector<int> got;
    for (int e : c.eighths) got.push_back(wheel.add(e));
    EXPECT_EQ(got, c.notches) << c.name;
  }
}

}  // namespace
}  // namespace kv
