#include "platform/x11/x11_screenshot_service.h"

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
  }
  cv_.notify_all();
  for (auto& t : workers_) t.join();
}

void X11ScreenshotService::captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) {
  Job job;
  job.pixels = request_to_pixels(screen_map_ ? screen_map_() : ScreenMap{}, rect);
  job.completion = std::move(completion);

  std::unique_lock<std::mutex> lock(mu_);
  if (!stopping_) {
    queue_.push_back(std::move(job));
    if (queue_.size() > idle_ && workers_.size() < options_.max_workers) {
      try {
        workers_.emplace_back([this] { worker_main(); });
      } catch (const std::system_error&) {
        // No new thread: the workers there are will get to it.
      }
    }
    if (!workers_.empty()) {
      lock.unlock();
      cv_.notify_one();
      return;
    }
    // Not a single worker could be started.
    job = std::move(queue_.back());
    queue_.pop_back();
  }
  // Only here (shutting down, or no thread at all) does a completion run on
  // the calling thread: better than never.
  lock.unlock();
  if (job.completion) job.completion(nullptr);
}

void X11ScreenshotService::worker_main() {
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
      if (job.completion) job.completion(std::move(image));
      job = {};  // the completion's captures go before the lock is taken
      lock.lock();
      continue;
    }
    if (stopping_) return;
    ++idle_;
    if (holding_memory) {
      const bool woke = cv_.wait_for(lock, options_.idle_release, [&] { return stopping_ || !queue_.empty(); });
      if (!woke) {
        lock.unlock();
        grabber.release_memory();
        lock.lock();
        holding_memory = false;
      }
    } else {
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    }
    --idle_;
  }
}

}  // namespace kv
