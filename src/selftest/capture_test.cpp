#include "selftest/capture_test.h"

#include <algorithm>
#include <cstdio>

#include "base/service.h"
#include "platform/timers.h"

namespace kv {

std::string capture_test_line(size_t index, const Image& image, double elapsed_ms) {
  char line[96];
  std::snprintf(line, sizeof line, "screen %zu: %ux%u in %.0f ms", index, image.width(), image.height(),
                std::max(elapsed_ms, 0.0));
  return line;
}

void finish_capture_test(const std::vector<ImageRef>& images, const CaptureTestJob& job) {
  const Clock& clock = Service<Clock>::get();
  for (size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) continue;
    const double elapsed_ms = (clock.now() - job.start_time) * 1000;
    std::printf("%s\n", capture_test_line(i, *images[i], elapsed_ms).c_str());
  }
  std::fflush(stdout);
}

}  // namespace kv
