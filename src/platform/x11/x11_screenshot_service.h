// The screenshot service over X11: a small pool of worker threads, each with
// its own X connection and shared-memory segment, kept between requests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screenshot.h"
#include "platform/x11/screen_map.h"

namespace kv {

struct X11CaptureOptions {
  std::string display;  // empty: $DISPLAY
  // Workers are started as requests need them, up to this many; one
  // request per display can then be served at the same time.
  size_t max_workers = 3;
  // A request whose server does not answer within this time completes with
  // none (and its worker connects afresh next time).
  std::chrono::milliseconds reply_timeout{5000};
  // A worker that has been idle this long gives back its shared memory.
  std::chrono::milliseconds idle_release{30000};
};

class X11ScreenshotService final : public ScreenshotService {
 public:
  // `screen_map` is called on the thread that calls captureImageInRect, once
  // per request, to turn the request's points into root-window pixels.
  explicit X11ScreenshotService(ScreenMapProvider screen_map, X11CaptureOptions options = {});
  // Joins the workers. A request still queued completes with none; one
  // being captured completes normally.
  ~X11ScreenshotService() override;
  X11ScreenshotService(const X11ScreenshotService&) = delete;
  X11ScreenshotService& operator=(const X11ScreenshotService&) = delete;

  // Converts `rect` through the screen that contains it (or overlaps it
  // most) and queues it. The completion runs on a worker thread, exactly
  // once: with an image of the request's device size (points x scale,
  // rounded), opaque, premultiplied B,G,R,A; the part beyond the root window
  // is opaque black. With none when the request touches no screen or no
  // root pixel, when there is no X server, when the root visual is not
  // TrueColor (a palette: see ScreenGrabber::grab), or when the server
  // does not answer in time.
  void captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) override;

 private:
  struct Job {
    std::optional<PixelRect> pixels;  // none: completes with none
    std::function<void(ImageRef)> completion;
  };
  struct Worker {
    std::condition_variable cv;
    bool woken = false;
    std::thread thread;
  };
  void worker_main(Worker* self);

  ScreenMapProvider screen_map_;
  X11CaptureOptions options_;
  std::mutex mu_;
  std::deque<Job> queue_;
  std::vector<std::unique_ptr<Worker>> workers_;
  // Waiting workers, the most recently busy last: it is woken first, so a
  // run of single requests keeps to one warm worker and its memory, and the
  // others can give theirs back.
  std::vector<Worker*> idle_;
  // Workers calling a completion: they look at the queue right after.
  size_t finishing_ = 0;
  bool stopping_ = false;
};

}  // namespace kv
