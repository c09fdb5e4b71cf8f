// The capture test: every display captured through the program's own
// capture path, one timing line per display, and the first display's image
// written to a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "capture/capture_job.h"
#include "platform/image.h"

namespace kv {

// Where the capture test ends: the loop it runs in stops with the status.
class CaptureTestEnd {
 public:
  virtual ~CaptureTestEnd() = default;
  // Called once, on the main thread, with the test's exit status.
  virtual void end_capture_test(int status) = 0;
};

// Lists the displays, notes the start time and asks for one image of each
// display; the installed CaptureConsumer hands the finished set to
// finish_capture_test. Main thread (anything else is a broken invariant).
void start_capture_test(const std::string& output_path);

// Prints "screen {}: {}x{} in {:.0} ms" on standard output for each display
// that gave an image, in display order, timed from the job's start to the
// moment of its line; then writes the first display's image to the job's
// output path (PNG, or JPEG by the path's extension). Ends the test through
// the installed CaptureTestEnd: 0 once the image is written; 1, with the
// reason on standard error, when no display gave an image, the first
// display gave none, or the file could not be written.
void finish_capture_test(const std::vector<ImageRef>& images, const CaptureTestJob& job);

// One display's line, without its line feed; a negative time counts as 0.
std::string capture_test_line(size_t index, const Image& image, double elapsed_ms);

}  // namespace kv
