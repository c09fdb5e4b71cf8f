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

class EndRunLoop final : public CaptureTestEnd {
 public:
  explicit EndRunLoop(MainRunLoop& loop) : loop_(loop) {}
  void end_capture_test(int status) override { loop_.quit(status); }

 private:
  MainRunLoop& loop_;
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
  EndRunLoop end{loop};
  Service<CaptureTestEnd>::Scoped end_installed{&end};
  X11ScreenshotService screenshots{screens.provider()};
  Service<ScreenshotService>::Scoped screenshots_installed{&screenshots};

  start_capture_test(output_path);
  return loop.run();
}

}  // namespace kv
