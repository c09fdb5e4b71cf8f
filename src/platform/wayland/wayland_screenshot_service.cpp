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

#include "base/service.h"
#include "platform/dispatch.h"
#include "platform/wayland/damage_watch.h"
#include "platform/wayland/registry.h"
#include "platform/wayland/shm_formats.h"
#include "platform/wayland/shm_memory.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

// How soon a watch whose copy could not start or failed tries again; it
// assumes a change each time, as a frame timer would.
constexpr auto kWatchRetry = std::chrono::milliseconds(150);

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
    if (job.watch) return start_watch(std::move(job));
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
      f->crop = Crop{job.copy->crop_x, job.copy->crop_y, job.copy->crop_width, job.copy->crop_height};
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

  // Starts a copy with damage for a watch, unless it has ended; one that
  // cannot start is tried again a moment later.
  void start_watch(Job job) {
    if (job.watch->ended()) return;
    wl_output* output = connected() && registry_->screencopy() && registry_->shm() &&
                                registry_->screencopy_version() >= ZWLR_SCREENCOPY_FRAME_V1_COPY_WITH_DAMAGE_SINCE_VERSION
                            ? registry_->output_proxy(job.output_global)
                            : nullptr;
    // Not now (the connection broke, the output went), or never (the
    // compositor copies without damage): again shortly.
    if (!output) return retry_later(std::move(job));
    std::unique_ptr<Frame> f = watch_frame(std::move(job));
    f->deadline = Clock::time_point::max();  // damage may take any time
    const Rect& r = *f->copy.region;
    f->frame = zwlr_screencopy_manager_v1_capture_output_region(registry_->screencopy(), 0, output, int32_t(r.x),
                                                               int32_t(r.y), int32_t(r.width), int32_t(r.height));
    f->waits_for_done = registry_->screencopy_version() >= ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION;
    zwlr_screencopy_frame_v1_add_listener(f->frame, &kFrameListener, f.get());
    frames_.push_back(std::move(f));
  }

  // Ends the copies of watches that ended; starts again those whose retry
  // is due.
  void tend_watches(Clock::time_point now) {
    std::vector<Job> again;
    for (auto& f : frames_) {
      if (!f->watch || f->done) continue;
      if (f->watch->ended()) {
        finish(*f, nullptr, true);
      } else if (f->retry && now >= f->deadline) {
        f->done = true;
        // What was drawn meanwhile is not known: a change is assumed.
        if (f->watch->assume_changed() && f->changed) f->changed();
        again.push_back(watch_job(*f));
      }
    }
    reap();
    for (Job& j : again) start_watch(std::move(j));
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

  // Ends captures past their time; the next deadline (a capture's, or a
  // watch's retry), if any.
  std::optional<Clock::time_point> expire(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    for (auto& f : frames_) {
      if (f->done || (f->watch && !f->retry)) continue;
      if (now >= f->deadline && !f->watch)
        finish(*f, nullptr, true);
      else if (!next || f->deadline < *next)
        next = f->deadline;
    }
    reap();
    return next;
  }

  // Whether captures are under way (a watch waiting for damage is not).
  bool busy() const {
    return std::any_of(frames_.begin(), frames_.end(), [](const auto& f) { return !f->watch; });
  }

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
  // The request's device pixels within the copy of whole points.
  struct Crop {
    uint32_t x = 0, y = 0, width = 0, height = 0;
  };
  struct Frame {
    Worker* worker = nullptr;
    std::optional<Crop> crop;
    // A watch's copy: its area's state, whom to tell, what it copies and
    // the damage reported so far; retry: waiting to start again.
    std::shared_ptr<DamageWatchState> watch;
    std::function<void()> changed;
    OutputCopy copy;
    uint32_t output_global = 0;
    std::vector<DevicePixelArea> damage;
    bool retry = false;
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
    // Only the watches waiting to start again stay.
    frames_.remove_if([](const std::unique_ptr<Frame>& f) { return f->done || !f->retry; });
    for (auto& s : segments_) s->drop_proxies();
    segments_.clear();
    registry_.reset();
    if (display_) wl_display_disconnect(display_);
    display_ = nullptr;
  }

  // Captures end with none; watches start again on the next connection.
  void fail_all() {
    std::vector<Job> again;
    for (auto& f : frames_) {
      if (f->done) continue;
      if (f->watch && !f->watch->ended()) again.push_back(watch_job(*f));
      finish(*f, nullptr, false);
    }
    reap();
    for (Job& j : again) retry_later(std::move(j));
  }

  // A frame for a watch's copy, not yet started.
  std::unique_ptr<Frame> watch_frame(Job job) {
    auto f = std::make_unique<Frame>();
    f->worker = this;
    f->watch = std::move(job.watch);
    f->changed = std::move(job.changed);
    f->copy = *job.copy;
    f->output_global = job.output_global;
    return f;
  }

  // The watch's copy starts again a moment from now.
  void retry_later(Job job) {
    std::unique_ptr<Frame> f = watch_frame(std::move(job));
    f->deadline = Clock::now() + kWatchRetry;
    f->retry = true;
    frames_.push_back(std::move(f));
  }

  static Job watch_job(const Frame& f) {
    Job j;
    j.copy = f.copy;
    j.output_global = f.output_global;
    j.watch = f.watch;
    j.changed = f.changed;
    return j;
  }

  // A watch's copy is in: tells of a change that meets the area, lets go of
  // the memory (the pixels are not wanted) and waits for the next damage.
  void watch_copied(Frame& f) {
    for (const DevicePixelArea& d : f.damage)
      if (f.watch->damaged(d.x, d.y, d.width, d.height)) {
        if (f.changed) f.changed();
        break;
      }
    Job next = watch_job(f);
    finish(f, nullptr, true);
    start_watch(std::move(next));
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
    if (!f.offer) return fail(f);
    f.segment = segment_for(*f.offer);
    if (!f.segment) return fail(f);
    if (f.watch)
      zwlr_screencopy_frame_v1_copy_with_damage(f.frame, f.segment->buffer);
    else
      zwlr_screencopy_frame_v1_copy(f.frame, f.segment->buffer);
  }

  // A copy that failed: a capture ends with none, a watch tries again a
  // moment later.
  void fail(Frame& f) {
    if (!f.watch) return finish(f, nullptr, true);
    if (f.frame) zwlr_screencopy_frame_v1_destroy(f.frame);
    f.frame = nullptr;
    if (f.segment) f.segment->in_use = false;
    f.segment.reset();
    f.damage.clear();
    f.retry = true;
    f.deadline = Clock::now() + kWatchRetry;
  }

  // The copied pixels as an image: in the segment itself when they are four
  // bytes a pixel, else converted into memory of their own; only the
  // request's own pixels when it asked for part of the output.
  ImageRef image_of(Frame& f) {
    const std::shared_ptr<Segment> s = f.segment;
    uint32_t w = s->width, h = s->height, x0 = 0, y0 = 0;
    if (f.crop) {
      if (f.crop->x >= w || f.crop->y >= h) {
        s->in_use = false;
        return nullptr;
      }
      x0 = f.crop->x, y0 = f.crop->y;
      w = std::min(f.crop->width, w - x0), h = std::min(f.crop->height, h - y0);
    }
    try {
      if (make_opaque_bgra_in_place(s->format, s->memory->data(), s->stride, s->width, s->height, f.bottom_up)) {
        const size_t offset = size_t(y0) * s->stride + size_t(x0) * 4;
        std::shared_ptr<const uint8_t[]> whole(s->memory->data(), [s](const uint8_t*) { s->in_use = false; });
        std::shared_ptr<const uint8_t[]> bytes(whole, whole.get() + offset);
        return Image::make_bgra(w, h, s->stride, std::move(bytes), size_t(s->stride) * (h - 1) + size_t(w) * 4);
      }
      const size_t row = size_t(s->width) * 4;
      std::shared_ptr<uint8_t[]> own(new uint8_t[row * s->height]);
      const bool ok =
          copy_as_opaque_bgra(s->format, s->memory->data(), s->stride, own.get(), row, s->width, s->height, f.bottom_up);
      s->in_use = false;
      if (!ok) return nullptr;
      const size_t offset = size_t(y0) * row + size_t(x0) * 4;
      std::shared_ptr<const uint8_t[]> whole(std::move(own));
      std::shared_ptr<const uint8_t[]> bytes(whole, whole.get() + offset);
      return Image::make_bgra(w, h, row, std::move(bytes), row * (h - 1) + size_t(w) * 4);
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
    if (f.watch) return f.worker->watch_copied(f);
    f.worker->finish(f, f.worker->image_of(f), true);
  }
  static void on_failed(void* data, zwlr_screencopy_frame_v1*) {
    Frame& f = frame_of(data);
    if (!f.done) f.worker->fail(f);
  }
  // Where the output changed since the last copy with damage (its device
  // pixels); before ready.
  static void on_damage(void* data, zwlr_screencopy_frame_v1*, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height) {
    frame_of(data).damage.push_back({x, y, width, height});
  }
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
  wake_fd_owner_ = std::shared_ptr<const int>(new int(wake_fd_), [](const int* fd) {
    close(*fd);
    delete fd;
  });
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
}

void WaylandScreenshotService::wake() {
  const uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof one) < 0) {
  }
}

namespace {

class WaylandAreaWatch : public AreaWatch {
 public:
  WaylandAreaWatch(std::shared_ptr<DamageWatchState> state, std::function<void()> wake)
      : state_(std::move(state)), wake_(std::move(wake)) {}
  ~WaylandAreaWatch() override {
    state_->end();
    wake_();  // the worker lets go of its copy
  }
  void rearm() override { state_->rearm(); }

 private:
  std::shared_ptr<DamageWatchState> state_;
  std::function<void()> wake_;
};

}  // namespace

std::unique_ptr<AreaWatch> WaylandScreenshotService::watch_area(Rect area, std::function<void()> changed) {
  const std::vector<WaylandOutput> outputs = outputs_ ? outputs_() : std::vector<WaylandOutput>{};
  std::optional<OutputCopy> copy = output_copy_for(outputs, area);
  if (!copy) return nullptr;
  const WaylandOutput& output = outputs[copy->output];
  if (!copy->region) {
    // The whole output: a copy of its whole points.
    copy->region = Rect{0, 0, output.logical.width, output.logical.height};
    copy->crop_width = uint32_t(output.pixel_width), copy->crop_height = uint32_t(output.pixel_height);
  }
  auto state = std::make_shared<DamageWatchState>(copied_pixels(*copy, output));
  Job job;
  job.copy = copy;
  job.output_global = output.global;
  job.watch = state;
  // Told on the main queue, unless the watch ended meanwhile.
  job.changed = [state, changed = std::move(changed)] {
    Service<Dispatch>::get().post_main([state, changed] {
      if (!state->ended()) changed();
    });
  };
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return nullptr;
    queue_.push_back(std::move(job));
  }
  wake();
  // The eventfd stays open while a watch may still write to it.
  return std::make_unique<WaylandAreaWatch>(state, [fd = wake_fd_owner_] {
    const uint64_t one = 1;
    if (write(*fd, &one, sizeof one) < 0) {
    }
  });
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
    worker.tend_watches(Clock::now());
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
