#include "platform/x11/x11_screenshot_service.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/x11/screen_grabber.h"

namespace kv {

X11ScreenshotService::X11ScreenshotService(ScreenMapProvider screen_map, X11CaptureOptions options)
    : screen_map_(std::move(screen_map)), options_(std::move(options)) {
  if (options_.max_workers == 0) options_.max_workers = 1;
}

X11ScreenshotService::~X11ScreenshotService() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    for (auto& w : workers_) w->cv.notify_one();
  }
  for (auto& w : workers_) w->thread.join();
}

void X11ScreenshotService::captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) {
  Job job;
  job.pixels = request_to_pixels(screen_map_ ? screen_map_() : ScreenMap{}, rect);
  job.completion = std::move(completion);

  std::unique_lock<std::mutex> lock(mu_);
  if (!stopping_) {
    queue_.push_back(std::move(job));
    if (!idle_.empty()) {
      Worker* w = idle_.back();
      idle_.pop_back();
      w->woken = true;
      w->cv.notify_one();
      return;
    }
    // Every worker is busy: one more, unless those about to finish can take
    // what is queued.
    if (queue_.size() > finishing_ && workers_.size() < options_.max_workers) {
      try {
        auto w = std::make_unique<Worker>();
        Worker* raw = w.get();
        w->thread = std::thread([this, raw] { worker_main(raw); });
        workers_.push_back(std::move(w));
      } catch (const std::system_error&) {
        // No new thread: the workers there are will get to it.
      }
    }
    if (!workers_.empty()) return;
    // Not a single worker could be started.
    job = std::move(queue_.back());
    queue_.pop_back();
  }
  // Only here (shutting down, or no thread at all) does a completion run on
  // the calling thread: better than never.
  lock.unlock();
  if (job.completion) job.completion(nullptr);
}

void X11ScreenshotService::worker_main(Worker* self) {
  ScreenGrabber grabber(options_.display, options_.reply_timeout);
  std::unique_lock<std::mutex> lock(mu_);
  bool holding_memory = false;
  for (;;) {
    if (!queue_.empty()) {
      Job job = std::move(queue_.front());
      queue_.pop_front();
      const bool capture = !stopping_ && job.pixels;
      lock.unlock();
      ImageRef image;
      if (capture) {
        try {
          image = grabber.grab(*job.pixels);
        } catch (const std::bad_alloc&) {
          image = nullptr;  // no memory for the image: the capture fails
        }
        holding_memory = true;
      }
      lock.lock();
      ++finishing_;
      lock.unlock();
      if (job.completion) job.completion(std::move(image));
      job = {};  // the completion's captures go before the lock is taken
      lock.lock();
      --finishing_;
      continue;
    }
    if (stopping_) return;
    self->woken = false;
    idle_.push_back(self);
    bool woken = true;
    if (holding_memory) {
      woken = self->cv.wait_for(lock, options_.idle_release, [&] { return self->woken || stopping_; });
    } else {
      self->cv.wait(lock, [&] { return self->woken || stopping_; });
    }
    if (!self->woken) std::erase(idle_, self);  // timed out or stopping: still listed
    if (!woken) {
      lock.unlock();
      grabber.release_memory();
      lock.lock();
      holding_memory = false;
    }
  }
}

}  // namespace kv
