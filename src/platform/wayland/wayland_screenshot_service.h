// The screenshot service over Wayland: copies of outputs made by the
// compositor (wlroots screencopy) into shared memory, on a worker thread
// with a connection of its own. Every request is sent at once, so the
// outputs of one capture are copied side by side; each image lives in the
// memory the compositor wrote (made opaque B,G,R,A where it lies), which is
// kept for the next capture once the image is let go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screenshot.h"
#include "platform/wayland/output_layout.h"

namespace kv {

// The outputs as the main connection knows them; called on the thread that
// asks for a capture.
using WaylandOutputsProvider = std::function<std::vector<WaylandOutput>()>;

struct WaylandCaptureOptions {
  std::string display;  // empty: $WAYLAND_DISPLAY
  // A copy the compositor has not finished by then completes with none.
  std::chrono::milliseconds reply_timeout{5000};
  // Memory not used for this long is given back.
  std::chrono::milliseconds idle_release{30000};
};

class WaylandScreenshotService final : public ScreenshotService {
 public:
  explicit WaylandScreenshotService(WaylandOutputsProvider outputs, WaylandCaptureOptions options = {});
  // Ends the worker; requests still waiting complete with none.
  ~WaylandScreenshotService() override;
  WaylandScreenshotService(const WaylandScreenshotService&) = delete;
  WaylandScreenshotService& operator=(const WaylandScreenshotService&) = delete;

  // The completion runs on the worker thread, exactly once: with the
  // output's pixels (a whole output in its own device pixels), opaque,
  // premultiplied B,G,R,A; with none when the request touches no output,
  // there is no compositor or it copies no screens, the compositor refused
  // or did not answer in time.
  void captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) override;

 private:
  struct Job {
    std::optional<OutputCopy> copy;
    uint32_t output_global = 0;
    std::function<void(ImageRef)> completion;
  };
  class Worker;
  void run();

  WaylandOutputsProvider outputs_;
  WaylandCaptureOptions options_;
  std::mutex mu_;
  std::deque<Job> queue_;
  int wake_fd_ = -1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kv
