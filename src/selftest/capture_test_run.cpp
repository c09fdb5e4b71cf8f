#include "selftest/capture_test_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/service.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_screenshot_service.h"
#include "platform/x11/x_connection.h"
#include "selftest/capture_test.h"
#include "selftest/run_loop.h"

namespace kv {
namespace {

// The test ends the process as soon as it has its answer: what is left
// (idle capture workers, their connections and shared memory) goes with
// the process, without being taken down piece by piece.
class EndProcess final : public CaptureTestEnd {
 public:
  void end_capture_test(int status) override {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
};

}  // namespace

int run_capture_test(const std::string& output_path) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "no X11 display: DISPLAY is not set\n");
    return 1;
  }
  std::unique_ptr<XConnection> connection = XConnection::open("");
  if (!connection) {
    std::fprintf(stderr, "no X11 display: cannot connect to DISPLAY %s\n", display);
    return 1;
  }
  X11Screens screens(*connection);
  connection.reset();

  MainRunLoop loop;
  Service<Dispatch>::Scoped dispatch_installed{&loop};
  Service<Timers>::Scoped timers_installed{&loop};
  Service<Clock>::Scoped clock_installed{&loop};
  Service<Screens>::Scoped screens_installed{&screens};
  EndProcess end;
  Service<CaptureTestEnd>::Scoped end_installed{&end};
  X11ScreenshotService screenshots{screens.provider()};
  Service<ScreenshotService>::Scoped screenshots_installed{&screenshots};

  start_capture_test(output_path);
  // The process normally ends in finish_capture_test.
  return loop.run();
}

}  // namespace kv
