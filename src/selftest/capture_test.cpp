/*
 * Runs the capture test in two halves. start_capture_test stamps the clock and hands every listed
 * display to capture_displays with a CaptureTestJob. finish_capture_test receives the images,
 * prints a timing line for each captured display, writes the first display's image and passes the
 * exit status to the installed CaptureTestEnd.
 */
#include "selftest/capture_test.h"

#include <algorithm>
#include <cstdio>

#include "base/fatal.h"
#include "base/service.h"
#include "capture/capture_displays.h"
#include "capture/screen_listing.h"
#include "image/image_file.h"
#include "platform/dispatch.h"
#include "platform/timers.h"

namespace kv {
namespace {

// Writes the first display's image; the exit status.
int write_first_display(const std::vector<ImageRef>& images, const std::string& path) {
  // Total failure is told apart from a missing first display, so the message says which case
  // occurred.
  if (std::none_of(images.begin(), images.end(), [](const ImageRef& i) { return i != nullptr; })) {
    std::fprintf(stderr, "couldn't capture any display\n");
    return 1;
  }
  if (!images.front()) {
    std::fprintf(stderr, "couldn't capture screen 0; %s not written\n", path.c_str());
    return 1;
  }
  const WriteResult written = write_image_file(images.front(), path);
  if (!written.ok()) {
    std::fprintf(stderr, "couldn't write %s: %s\n", path.c_str(), written.error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

std::string capture_test_line(size_t index, const Image& image, double elapsed_ms) {
  char line[96];
  // A negative time is clamped to 0, so the line never shows a minus sign; %.0f rounds, so 41.6 ms
  // prints as 42.
  std::snprintf(line, sizeof line, "screen %zu: %ux%u in %.0f ms", index, image.width(), image.height(),
                std::max(elapsed_ms, 0.0));
  return line;
}

void start_capture_test(const std::string& output_path) {
  if (!Service<Dispatch>::get().is_main_thread()) fatal("the capture test runs on the main thread");
  const std::vector<DisplayInfo> displays = list_displays();
  const double start = Service<Clock>::get().now();
  capture_displays(displays, CaptureTestJob{output_path, start});
}

void finish_capture_test(const std::vector<ImageRef>& images, const CaptureTestJob& job) {
  const Clock& clock = Service<Clock>::get();
  for (size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) continue;
    // The clock is read for each line, so each display's figure also includes the printing of the
    // lines before it.
    const double elapsed_ms = (clock.now() - job.start_time) * 1000;
    std::printf("%s\n", capture_test_line(i, *images[i], elapsed_ms).c_str());
  }
  std::fflush(stdout);
  const int status = write_first_display(images, job.output_path);
  std::fflush(stderr);
  Service<CaptureTestEnd>::get().end_capture_test(status);
}

}  // namespace kv
