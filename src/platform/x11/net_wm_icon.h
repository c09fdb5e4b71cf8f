// Reading a window's own icon from its _NET_WM_ICON property: a list of
// images, each its width, its height, then width x height pixels of 32-bit
// ARGB (not premultiplied), one per 32-bit value. Display-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

struct IconPixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;  // premultiplied B,G,R,A, rows of 4 x width bytes
};

// The smallest image of the list at least `wanted` pixels wide and high,
// else the largest; none when the list holds no complete image. Entries
// that claim more pixels than remain end the list.
std::optional<IconPixels> pick_net_wm_icon(const uint32_t* values, size_t count, uint32_t wanted);

}  // namespace kv
