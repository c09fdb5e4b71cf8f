#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "overlay/draw/blur.h"

namespace kv {
namespace {

TEST(Blur, ThreeBoxesHaveTheGaussiansVariance) {
  for (double sigma : {1.5, 3.5, 6.0, 24.0}) {
    const BoxWidths b = boxes_for_gaussian(sigma);
    double variance = 0;
    for (size_t w : b.widths) {
      EXPECT_EQ(w % 2, 1u);
      // A discrete box of odd width w has variance (w*w - 1)/12, so w = 5 gives 2. Repeated passes
      // add their variances, so the square root of the sum is compared with sigma.
      variance += (double(w) * w - 1) / 12;
    }
    EXPECT_NEAR(std::sqrt(variance), sigma, 0.25 * std::max(1.0, sigma / 6)) << sigma;
  }
}

TEST(Blur, AnImpulseSpreadsLikeAGaussianKeepingItsSum) {
  const size_t n = 101;
  std::vector<float> v(n * n, 0);
  v[50 * n + 50] = 1;
  gaussian_blur(v, n, n, 6);
  EXPECT_NEAR(std::accumulate(v.begin(), v.end(), 0.0), 1.0, 1e-4);
  // Symmetric, highest in the middle, about e^-1/2 of the peak one sigma out.
  EXPECT_FLOAT_EQ(v[50 * n + 44], v[50 * n + 56]);
  EXPECT_FLOAT_EQ(v[44 * n + 50], v[50 * n + 44]);
  // One sigma out (6 cells), a true Gaussian falls to e^-0.5, about 0.61 of its peak.
  EXPECT_NEAR(v[50 * n + 56] / v[50 * n + 50], std::exp(-0.5), 0.05);
  EXPECT_LT(v[50 * n + 70], v[50 * n + 50] * 0.01);
}

TEST(Blur, NothingHappensWithoutASigmaOrValues) {
  std::vector<float> v = {0, 1, 0, 0};
  gaussian_blur(v, 2, 2, 0);
  gaussian_blur(v, 2, 2, -1);
  gaussian_blur(v, 4, 4, 2);  // too few values for the size
  EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 0}));
}

}  // namespace
}  // namespace kv
