#include "platform/wayland/wayland_screenshot_service.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <new>

#include "platform/wayland/registry.h"
#include "platform/wayland/shm_formats.h"
#include "platform/wayland/shm_memory.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

// Shared memory with its pool and buffer on the worker's connection. The
// proxies are the worker's alone; an image made from the memory holds the
// segment (so the memory outlives the worker) and marks it in use.
struct Segment {
  std::unique_ptr<ShmMemory> memory;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;
  uint32_t format = 0, width = 0, height = 0, stride = 0;
  std::atomic<bool> in_use{false};
  Clock::time_point last_used = Clock::now();

  void drop_proxies() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pool) wl_shm_pool_destroy(pool);
    buffer = nullptr;
    pool = nullptr;
  }
};

struct BufferOffer {
  uint32_t format = 0, width = 0, height = 0, stride = 0;
};

}  // namespace

class WaylandScreenshotService::Worker {
 public:
  explicit Worker(const WaylandCaptureOptions& options) : options_(options) {}

  ~Worker() {
    for (auto& f : frames_) finish(*f, nullptr, false);
    frames_.clear();
    for (auto& s : segments_) s->drop_proxies();
    segments_.clear();
    registry_.reset();
    if (display_) wl_display_disconnect(display_);
  }

  // Connects when not connected; false when there is no compositor.
  bool connected() {
    if (display_ && wl_display_get_error(display_) == 0) return true;
    drop_connection();
    display_ = wl_display_connect(options_.display.empty() ? nullptr : options_.display.c_str());
    if (!display_) return false;
    registry_ = std::make_unique<WaylandRegistry>(display_);
    if (!registry_->complete()) {
      drop_connection();
      return false;
    }
    return true;
  }

  int fd() const { return display_ ? wl_display_get_fd(display_) : -1; }

  void start(Job job) {
    if (!job.copy || !connected() || !registry_->screencopy() || !registry_->shm()) {
      if (job.completion) job.completion(nullptr);
      return;
    }
    wl_output* output = registry_->output_proxy(job.output_global);
    if (!output) {
      if (job.completion) job.completion(nullptr);
      return;
    }
    auto f = std::make_unique<Frame>();
    f->worker = this;
    f->completion = std::move(job.completion);
    f->deadline = Clock::now() + options_.reply_timeout;
    zwlr_screencopy_manager_v1* m = registry_->screencopy();
    if (job.copy->region) {
      const Rect& r = *job.copy->region;
      f->frame = zwlr_screencopy_manager_v1_capture_output_region(m, 0, output, int32_t(r.x), int32_t(r.y),
                                                                 int32_t(r.width), int32_t(r.height));
    } else {
      f->frame = zwlr_screencopy_manager_v1_capture_output(m, 0, output);
    }
    // Version 3 names every kind of buffer, then says so; before, the one
    // buffer event is all.
    f->waits_for_done = registry_->screencopy_version() >= ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION;
    zwlr_screencopy_frame_v1_add_listener(f->frame, &kFrameListener, f.get());
    frames_.push_back(std::move(f));
  }

  // Reads and handles what the compositor sent; false when the connection
  // broke (every frame then ends with none).
  bool dispatch(bool readable) {
    if (!display_) return true;
    if (readable && wl_display_dispatch(display_) < 0) {
      fail_all();
      return false;
    }
    if (wl_display_dispatch_pending(display_) < 0 || (wl_display_flush(display_) < 0 && errno != EAGAIN)) {
      fail_all();
      return false;
    }
    reap();
    return true;
  }

  // Ends frames past their time; the next deadline, if any.
  std::optional<Clock::time_point> expire(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    for (auto& f : frames_) {
      if (f->done) continue;
      if (now >= f->deadline)
        finish(*f, nullptr, true);
      else if (!next || f->deadline < *next)
        next = f->deadline;
    }
    reap();
    return next;
  }

  bool busy() const { return !frames_.empty(); }

  // Lets go of memory not in use for the idle time.
  void release_idle(Clock::time_point now) {
    std::erase_if(segments_, [&](const std::shared_ptr<Segment>& s) {
      if (s->in_use || now - s->last_used < options_.idle_release) return false;
      s->drop_proxies();
      return true;
    });
    if (display_) wl_display_flush(display_);
  }

  bool holds_memory() const { return !segments_.empty(); }

 private:
  struct Frame {
    Worker* worker = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    std::function<void(ImageRef)> completion;
    Clock::time_point deadline;
    bool waits_for_done = false;
    std::optional<BufferOffer> offer;  // the best wl_shm buffer named
    std::shared_ptr<Segment> segment;
    bool bottom_up = false;
    bool done = false;
  };

  void drop_connection() {
    fail_all();
    frames_.clear();
    for (auto& s : segments_) s->drop_proxies();
    segments_.clear();
    registry_.reset();
    if (display_) wl_display_disconnect(display_);
    display_ = nullptr;
  }

  void fail_all() {
    for (auto& f : frames_)
      if (!f->done) finish(*f, nullptr, false);
  }

  void reap() {
    frames_.remove_if([](const std::unique_ptr<Frame>& f) { return f->done; });
  }

  // Hands the frame's result on, once.
  void finish(Frame& f, ImageRef image, bool destroy_frame) {
    if (f.done) return;
    f.done = true;
    if (f.frame && destroy_frame) zwlr_screencopy_frame_v1_destroy(f.frame);
    f.frame = nullptr;
    if (!image && f.segment) f.segment->in_use = false;
    f.segment.reset();
    std::function<void(ImageRef)> completion = std::move(f.completion);
    if (completion) completion(std::move(image));
  }

  // A free segment that holds a buffer of the offer, made or remade as
  // needed; none when memory cannot be had.
  std::shared_ptr<Segment> segment_for(const BufferOffer& o) {
    const size_t bytes = size_t(o.stride) * o.height;
    std::shared_ptr<Segment> best;
    for (auto& s : segments_) {
      if (s->in_use || s->memory->size() < bytes) continue;
      if (!best || s->memory->size() < best->memory->size()) best = s;
    }
    if (!best) {
      auto memory = ShmMemory::make(bytes);
      if (!memory) return nullptr;
      best = std::make_shared<Segment>();
      best->memory = std::move(memory);
      best->pool = wl_shm_create_pool(registry_->shm(), best->memory->fd(), int32_t(best->memory->size()));
      segments_.push_back(best);
    }
    if (!best->buffer || best->format != o.format || best->width != o.width || best->height != o.height ||
        best->stride != o.stride) {
      if (best->buffer) wl_buffer_destroy(best->buffer);
      best->buffer = wl_shm_pool_create_buffer(best->pool, 0, int32_t(o.width), int32_t(o.height), int32_t(o.stride),
                                               o.format);
      best->format = o.format, best->width = o.width, best->height = o.height, best->stride = o.stride;
    }
    best->in_use = true;
    best->last_used = Clock::now();
    return best;
  }

  void copy(Frame& f) {
    if (!f.offer) return finish(f, nullptr, true);
    f.segment = segment_for(*f.offer);
    if (!f.segment) return finish(f, nullptr, true);
    zwlr_screencopy_frame_v1_copy(f.frame, f.segment->buffer);
  }

  // The copied pixels as an image: in the segment itself when they are four
  // bytes a pixel, else converted into memory of their own.
  ImageRef image_of(Frame& f) {
    const std::shared_ptr<Segment> s = f.segment;
    const uint32_t w = s->width, h = s->height;
    try {
      if (make_opaque_bgra_in_place(s->format, s->memory->data(), s->stride, w, h, f.bottom_up)) {
        std::shared_ptr<const uint8_t[]> bytes(s->memory->data(), [s](const uint8_t*) { s->in_use = false; });
        return Image::make_bgra(w, h, s->stride, std::move(bytes), size_t(s->stride) * h);
      }
      const size_t row = size_t(w) * 4;
      std::shared_ptr<uint8_t[]> own(new uint8_t[row * h]);
      const bool ok = copy_as_opaque_bgra(s->format, s->memory->data(), s->stride, own.get(), row, w, h, f.bottom_up);
      s->in_use = false;
      if (!ok) return nullptr;
      return Image::make_bgra(w, h, row, std::shared_ptr<const uint8_t[]>(std::move(own)), row * h);
    } catch (const std::bad_alloc&) {
      s->in_use = false;
      return nullptr;
    }
  }

  static Frame& frame_of(void* data) { return *static_cast<Frame*>(data); }

  static void on_buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                        uint32_t stride) {
    Frame& f = frame_of(data);
    const std::optional<int> rank = shm_format_preference(format);
    if (rank && width > 0 && height > 0 && stride >= width &&
        (!f.offer || *rank < *shm_format_preference(f.offer->format)))
      f.offer = BufferOffer{format, width, height, stride};
    if (!f.waits_for_done) f.worker->copy(f);
  }
  static void on_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    frame_of(data).bottom_up = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
  }
  static void on_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    Frame& f = frame_of(data);
    if (f.done || !f.segment) return;
    f.worker->finish(f, f.worker->image_of(f), true);
  }
  static void on_failed(void* data, zwlr_screencopy_frame_v1*) {
    Frame& f = frame_of(data);
    f.worker->finish(f, nullptr, true);
  }
  static void on_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void on_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
  static void on_buffer_done(void* data, zwlr_screencopy_frame_v1*) {
    Frame& f = frame_of(data);
    if (!f.done && !f.segment) f.worker->copy(f);
  }
  static constexpr zwlr_screencopy_frame_v1_listener kFrameListener = {on_buffer, on_flags,  on_ready,      on_failed,
                                                                        on_damage, on_dmabuf, on_buffer_done};

  WaylandCaptureOptions options_;
  wl_display* display_ = nullptr;
  std::unique_ptr<WaylandRegistry> registry_;
  std::list<std::unique_ptr<Frame>> frames_;
  std::vector<std::shared_ptr<Segment>> segments_;
};

WaylandScreenshotService::WaylandScreenshotService(WaylandOutputsProvider outputs, WaylandCaptureOptions options)
    : outputs_(std::move(outputs)), options_(std::move(options)) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

WaylandScreenshotService::~WaylandScreenshotService() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  const uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof one) < 0) {
  }
  thread_.join();
  close(wake_fd_);
}

void WaylandScreenshotService::captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) {
  Job job;
  const std::vector<WaylandOutput> outputs = outputs_ ? outputs_() : std::vector<WaylandOutput>{};
  job.copy = output_copy_for(outputs, rect);
  if (job.copy) job.output_global = outputs[job.copy->output].global;
  job.completion = std::move(completion);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      const uint64_t one = 1;
      if (write(wake_fd_, &one, sizeof one) < 0) {
      }
      return;
    }
  }
  if (job.completion) job.completion(nullptr);
}

void WaylandScreenshotService::run() {
  Worker worker(options_);
  for (;;) {
    std::deque<Job> jobs;
    bool stopping;
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs.swap(queue_);
      stopping = stopping_;
    }
    if (stopping) {
      for (Job& j : jobs)
        if (j.completion) j.completion(nullptr);
      return;  // the worker's frames end with none as it goes
    }
    for (Job& j : jobs) worker.start(std::move(j));
    worker.dispatch(false);

    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next = worker.expire(now);
    if (!worker.busy()) worker.release_idle(now);
    int timeout = -1;
    if (next) {
      timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count()) + 1;
    } else if (worker.holds_memory()) {
      timeout = int(options_.idle_release.count()) + 1;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {worker.fd(), POLLIN, 0}};
    const int n = poll(fds, worker.fd() >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      if (read(wake_fd_, &count, sizeof count) < 0) {
      }
    }
    if (worker.fd() >= 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) worker.dispatch(true);
  }
}

}  // namespace kv
