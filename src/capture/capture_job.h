// What a capture is for: an interactive capture's job or the capture
// test's, carried through the capture untouched to whoever finishes it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "capture/capture_types.h"

namespace kv {

// An interactive capture: its displays, the windows the overlay can pick
// (front-most first) and its intent. `windows_listed` is false where the
// window system tells no windows (the overlay then offers none to pick).
struct CaptureJob {
  std::vector<DisplayInfo> displays;
  std::vector<WindowInfo> windows;
  CaptureIntent intent = CaptureIntent::Area;
  bool windows_listed = true;
};

// The job of the capture self-test: where the first display's image goes,
// and when the capture was asked for (monotonic seconds).
struct CaptureTestJob {
  std::string output_path;
  double start_time = 0;
};

using CaptureJobVariant = std::variant<CaptureJob, CaptureTestJob>;

}  // namespace kv
