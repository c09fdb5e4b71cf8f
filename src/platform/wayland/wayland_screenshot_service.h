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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/area_changes.h"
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

class DamageWatchState;

// Also the changes in an area: a copy of it that the compositor makes only
// once something was drawn on its output since the last (copy_with_damage),
// with where (its damage); one after another, on the same worker, so that
// nothing is polled while nothing changes.
class WaylandScreenshotService final : public ScreenshotService, public AreaChanges {
 public:
  explicit WaylandScreenshotService(WaylandOutputsProvider outputs, WaylandCaptureOptions options = {});
  // Ends the worker; requests still waiting complete with none.
  ~WaylandScreenshotService() override;
  WaylandScreenshotService(const WaylandScreenshotService&) = delete;
  WaylandScreenshotService& operator=(const WaylandScreenshotService&) = delete;

  // The completion runs on the worker thread, exactly once: with the
  // request's pixels in its output's device pixels (a whole output, or the
  // part of one that the compositor copies as a region, the same pixels
  // the X11 capture gives for the request), opaque,
  // premultiplied B,G,R,A; with none when the request touches no output,
  // there is no compositor or it copies no screens, the compositor refused
  // or did not answer in time.
  void captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) override;

  // `changed` runs on the main queue (Dispatch). None when the area touches
  // no output. While the compositor cannot tell the damage (it copies
  // without damage before version 2, the copy failed, the output went), a
  // change is assumed every 0.15 s. The damage the compositor reports is
  // per output and client: one watch per output at a time.
  std::unique_ptr<AreaWatch> watch_area(Rect area, std::function<void()> changed) override;

 private:
  struct Job {
    std::optional<OutputCopy> copy;
    uint32_t output_global = 0;
    std::function<void(ImageRef)> completion;
    // A watch instead of a capture: copies with damage until it ends,
    // `changed` told (from the worker) when one meets its area.
    std::shared_ptr<DamageWatchState> watch;
    std::function<void()> changed;
  };
  void wake();
  class Worker;
  void run();

  WaylandOutputsProvider outputs_;
  WaylandCaptureOptions options_;
  std::mutex mu_;
  std::deque<Job> queue_;
  int wake_fd_ = -1;
  std::shared_ptr<const int> wake_fd_owner_;  // closes it once no watch holds it
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kv
