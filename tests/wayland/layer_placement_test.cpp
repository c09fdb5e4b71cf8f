/*
 * Checks layer_placement against a table of frames on a 960 x 540 output: the surface is the
 * whole-point rectangle around the frame, cut to the output, and the offset is where the frame
 * starts inside it. Frames off the output or without area get no placement.
 */
#include "platform/wayland/layer_placement.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(WaylandLayerPlacement, FramesLieInTheWholePointsAroundThemCutToTheOutput) {
  const Size output{960, 540};
  struct Case {
    const char* what;
    Rect frame;
    std::optional<LayerPlacement> placed;
  } cases[] = {
      {"whole points", {100, 50, 330, 44}, LayerPlacement{{100, 50, 330, 44}, {0, 0}}},
      {"half points (odd device pixels at scale 2)", {96.5, 56.5, 408, 308},
       LayerPlacement{{96, 56, 409, 309}, {0.5, 0.5}}},
      {"over the top-left corner", {-4, -4, 108, 58}, LayerPlacement{{0, 0, 104, 54}, {-4, -4}}},
      {"over the bottom-right corner", {900.5, 500, 100, 100}, LayerPlacement{{900, 500, 60, 40}, {0.5, 0}}},
      {"off the output", {960, 0, 10, 10}, std::nullopt},
      {"empty", {10, 10, 0, 5}, std::nullopt},
  };
  // At {96.5, 56.5, 408, 308} the edges round out to 96 and 505, so the surface is 409 wide with
  // the frame 0.5 in. Past the top-left corner the surface is cut at 0 and the offset becomes -4.
  for (const Case& c : cases) {
    const std::optional<LayerPlacement> p = layer_placement(c.frame, output);
    ASSERT_EQ(p.has_value(), c.placed.has_value()) << c.what;
    if (!p) continue;
    EXPECT_EQ(p->surface, c.placed->surface) << c.what;
    EXPECT_EQ(p->offset, c.placed->offset) << c.what;
  }
}

}  // namespace
}  // namespace kv
