// Arbitrary frames and sizes through the stitcher (the sanitizer build runs
// this under AddressSanitizer): no crash, no read out of bounds, and the
// properties of stitch_fuzz_input.cpp hold.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "stitch_fuzz_input.h"

namespace kv {
namespace {

TEST(StitchRobustness, ArbitraryFramesAndSizes) {
  std::mt19937_64 rng(20240611);
  std::vector<uint8_t> input;
  for (int i = 0; i < 5000; ++i) {
    input.resize(rng() % 400);
    // Mostly small bytes, so that positions and sizes come close together
    // and frames overlap often.
    const bool small = i % 2 == 0;
    for (auto& b : input) b = static_cast<uint8_t>(small ? rng() % 24 : rng());
    const std::string broken = testing::fuzz_stitch(input.data(), input.size());
    ASSERT_TRUE(broken.empty()) << "input " << i << ": " << broken;
  }
}

}  // namespace
}  // namespace kv
