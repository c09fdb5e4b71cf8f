// The capture test as a command: the X11 capture without the GUI toolkit.
#pragma once

#include <string>

namespace kv {

// Captures every display of $DISPLAY through the installed CaptureConsumer
// (the application's coordinator, which hands the set to
// finish_capture_test), in a run loop of its own, and ends the process
// with the test's exit status once every display has answered. Without a
// reachable display it says so on standard error and returns 1 at once.
int run_capture_test(const std::string& output_path);

}  // namespace kv
