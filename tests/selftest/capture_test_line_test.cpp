/*
 * Checks the single line capture_test_line builds from a display index, the image's size and a
 * time in milliseconds: the time is rounded to a whole number (12.6 gives 13, 1234.4 gives 1234),
 * and a negative time such as -3.7 prints as 0.
 */
#include <gtest/gtest.h>

#include "selftest/capture_test.h"
#include "support/fake_capture.h"

namespace kv {
namespace {

TEST(CaptureTestLine, WholeMillisecondsAndNeverBelowZero) {
  const ImageRef image = testing::solid_image(3840, 2160);
  struct Case {
    size_t index;
    double ms;
    const char* want;
  } cases[] = {
      {0, 12.6, "screen 0: 3840x2160 in 13 ms"},
      {1, 1234.4, "screen 1: 3840x2160 in 1234 ms"},
      {2, 0, "screen 2: 3840x2160 in 0 ms"},
      {0, -3.7, "screen 0: 3840x2160 in 0 ms"},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_test_line(c.index, *image, c.ms), c.want) << c.ms;
}

}  // namespace
}  // namespace kv
