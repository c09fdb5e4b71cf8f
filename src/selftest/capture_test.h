// The capture self-test's answer, once every display has answered.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "capture/capture_job.h"
#include "platform/image.h"

namespace kv {

// Prints "screen {}: {}x{} in {:.0} ms" on standard output for each display
// that gave an image, in display order, timed from the job's start to the
// moment of its line.
void finish_capture_test(const std::vector<ImageRef>& images, const CaptureTestJob& job);

// One display's line, without its line feed; a negative time counts as 0.
std::string capture_test_line(size_t index, const Image& image, double elapsed_ms);

}  // namespace kv
