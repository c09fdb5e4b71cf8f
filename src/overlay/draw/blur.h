// A Gaussian blur of a single-channel image, approximated by three box
// blurs per axis. Display-free.
#pragma once

#include <cstddef>
#include <vector>

namespace kv {

// Blurs `values` (width x height, rows one after another) in place with a
// standard deviation of `sigma` pixels; values beyond the edges count as 0.
// A sigma that is not positive leaves the values as they are.
void gaussian_blur(std::vector<float>& values, size_t width, size_t height, double sigma);

// The three box widths (odd) whose repeated averaging approximates a
// Gaussian of `sigma`.
struct BoxWidths {
  size_t widths[3];
};
BoxWidths boxes_for_gaussian(double sigma);

}  // namespace kv
