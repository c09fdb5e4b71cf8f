/*
 * Serves screen captures from the desktop portal's screenshot and batches the requests of one
 * main-loop turn into one portal call. captureImageInRect queues requests and posts one
 * start_batch; start_batch gives the batch an id, parks it in in_flight and posts the portal call
 * to the bus thread. When the portal answers, answered hands the batch and its file to the reader
 * thread. serve reads the file, checks it and removes the portal's temporary copy, then cuts each
 * request's image. State lives in a shared_ptr so posted work keeps it alive. mu guards the
 * queues; calls is touched only on the bus thread.
 */
#include "platform/wayland/portal_screenshot_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "base/files.h"
#include "base/service.h"
#include "platform/dispatch.h"
#include "platform/portal/portal_bus.h"
#include "platform/portal/portal_names.h"
#include "platform/portal/portal_screenshot.h"
#include "platform/wayland/portal_composite.h"

namespace kv {
namespace {

struct Request {
  Rect rect;
  std::function<void(ImageRef)> completion;
};

// The requests one portal screenshot serves, and the outputs they meant.
struct Batch {
  std::vector<Request> requests;
  std::vector<WaylandOutput> outputs;
};

// Completes with null each request not yet completed; exchange empties the completion, so a second
// fail of the same batch calls nothing.
void fail(Batch& batch) {
  for (Request& r : batch.requests)
    if (r.completion) std::exchange(r.completion, nullptr)(nullptr);
}

// The largest composite read: a row of three 8K outputs at scale 2 is less.
constexpr qint64 kMaxCompositePixels = qint64(1) << 28;

}  // namespace

struct PortalScreenshotService::State : std::enable_shared_from_this<State> {
  PortalBus* bus = nullptr;
  std::function<std::vector<WaylandOutput>()> outputs;
  PortalCaptureOptions options;

  std::mutex mu;
  std::condition_variable wake;
  std::vector<Request> waiting;  // not in a batch yet
  // True from the moment a start_batch is posted until it runs; requests arriving meanwhile only
  // join waiting.
  bool batch_posted = false;
  std::map<uint64_t, Batch> in_flight;  // asked of the portal
  std::deque<std::pair<Batch, std::string>> to_read;  // answered: the file
  // Ids start at 1 and only grow; they key both in_flight and calls.
  uint64_t next_batch = 1;
  // Set only by the destructor. After that no request is queued, and the reader returns once
  // to_read is empty.
  bool stopping = false;
  std::thread reader;

  // Bus thread only: the portal calls in flight.
  std::map<uint64_t, std::shared_ptr<PortalRequest>> calls;

  void start_batch();
  void answered(uint64_t id, std::optional<std::string> uri, const std::string& why);
  void read_files();
  void serve(Batch& batch, const std::string& uri);
};

// Clears batch_posted before taking the requests, so a request arriving afterwards posts a new
// batch. Returns without work when nothing waits or the service is stopping.
void PortalScreenshotService::State::start_batch() {
  Batch batch;
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mu);
    batch_posted = false;
    if (waiting.empty() || stopping) return;
    batch.requests.swap(waiting);
    id = next_batch++;
  }
  // Called without mu held. With no bus, every request in the batch fails at once.
  batch.outputs = outputs ? outputs() : std::vector<WaylandOutput>{};
  if (!bus) return fail(batch);
  {
    std::lock_guard<std::mutex> lock(mu);
    // Registered before the call is posted, so answered can find it and the destructor can fail
    // it.
    in_flight.emplace(id, std::move(batch));
  }
  const std::chrono::milliseconds wait = options.reply_timeout;
  // The shared_ptr in the capture keeps State alive until the bus thread has run this.
  bus->post([state = shared_from_this(), id, wait](sd_bus* b) {
    // The call is the state's: its answer cannot come once the state is gone.
    State* self = state.get();
    auto call = request_portal_screenshot(*self->bus, b, wait,
                                          [self, id](std::optional<std::string> uri, const std::string& why) {
                                            // Runs on the bus thread; the finished call leaves
                                            // calls before the batch is handled.
                                            self->calls.erase(id);
                                            self->answered(id, std::move(uri), why);
                                          });
    // Held only while it has not answered (an answer can come at once).
    if (!call->answered()) self->calls[id] = std::move(call);
  });
}

// An id missing from in_flight belongs to a batch the destructor has already failed, so it is
// ignored. A failure is logged and the completions run after mu is released.
void PortalScreenshotService::State::answered(uint64_t id, std::optional<std::string> uri, const std::string& why) {
  std::unique_lock<std::mutex> lock(mu);
  auto it = in_flight.find(id);
  if (it == in_flight.end()) return;
  Batch batch = std::move(it->second);
  in_flight.erase(it);
  if (!uri) {
    lock.unlock();
    std::fprintf(stderr, "kestrovin: the desktop's portal took no screenshot (%s).\n", why.c_str());
    return fail(batch);
  }
  to_read.emplace_back(std::move(batch), std::move(*uri));
  wake.notify_one();
}

// Waits for answered files and serves each one outside the lock. Returns when stopping leaves
// to_read empty; the destructor empties it, so a pending file is failed there rather than served.
void PortalScreenshotService::State::read_files() {
  for (;;) {
    std::pair<Batch, std::string> job;
    {
      std::unique_lock<std::mutex> lock(mu);
      wake.wait(lock, [&] { return stopping || !to_read.empty(); });
      if (to_read.empty()) return;
      job = std::move(to_read.front());
      to_read.pop_front();
    }
    serve(job.first, job.second);
  }
}

void PortalScreenshotService::State::serve(Batch& batch, const std::string& uri) {
  const std::optional<std::string> path = file_path_of_uri(uri);
  if (!path) {
    std::fprintf(stderr, "kestrovin: the desktop's portal named no local file (%s).\n", uri.c_str());
    return fail(batch);
  }
  // A regular file only: never a pipe, a device or a folder put there.
  const int fd = open_regular_file(*path);
  if (fd < 0) {
    std::fprintf(stderr, "kestrovin: cannot read the portal's screenshot %s: %s.\n", path->c_str(),
                 os_error_text(-fd).c_str());
    return fail(batch);
  }
  struct stat st {};
  // Notes whether the file belongs to the effective user; only such a file may be removed below.
  const bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
  QImage composite;
  {
    QFile file;
    // QFile takes the descriptor and closes it; if opening fails, the descriptor is closed here
    // instead.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      QImageReader reader(&file);
      // The limit is in megabytes: 2^28 pixels * 4 bytes / 2^20 = 1024. The size from the header
      // is checked first, so a larger picture is never decoded.
      reader.setAllocationLimit(int(kMaxCompositePixels * 4 / (1024 * 1024)));
      const QSize size = reader.size();
      if (size.isValid() && qint64(size.width()) * size.height() <= kMaxCompositePixels) composite = reader.read();
    } else {
      ::close(fd);
    }
  }
  // The portal's temporary copy for this request goes once read; a file
  // elsewhere (the desktop's Pictures folder) is the user's and stays.
  std::vector<std::string> folders = options.temporary_folders;
  // With no folders configured, /tmp and a non-empty $TMPDIR are used.
  if (folders.empty()) {
    folders.push_back("/tmp");
    if (const char* t = std::getenv("TMPDIR"); t && *t) folders.push_back(t);
  }
  struct stat now {};
  // lstat with the same device and inode as the file just read means the path was not swapped for
  // a link or another file since the read. Otherwise nothing is removed.
  if (ours && is_in_temporary_folder(*path, folders) && lstat(path->c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
      now.st_dev == st.st_dev && now.st_ino == st.st_ino)
    unlink(path->c_str());

  if (composite.isNull()) {
    std::fprintf(stderr, "kestrovin: the portal's screenshot %s is no picture.\n", path->c_str());
    return fail(batch);
  }
  // Other formats are converted, so every composite pixel is 4 bytes, as cut_from_composite reads
  // them.
  if (composite.format() != QImage::Format_RGB32 && composite.format() != QImage::Format_ARGB32)
    composite = composite.convertToFormat(QImage::Format_ARGB32);
  const std::optional<double> scale =
      composite_scale(batch.outputs, uint32_t(composite.width()), uint32_t(composite.height()));
  if (!scale) {
    std::fprintf(stderr, "kestrovin: the portal's screenshot (%dx%d) is not a picture of the outputs.\n",
                 composite.width(), composite.height());
    return fail(batch);
  }
  for (Request& r : batch.requests) {
    ImageRef image;
    // A rect that output_copy_for maps to no output, an empty size or a failed allocation
    // completes with null.
    if (const std::optional<OutputCopy> copy = output_copy_for(batch.outputs, r.rect)) {
      const PixelSize size = copy_pixel_size(batch.outputs, *copy);
      const size_t row = size_t(size.width) * 4;
      try {
        if (size.width > 0 && size.height > 0) {
          std::shared_ptr<uint8_t[]> bytes(new uint8_t[row * size.height]);
          cut_from_composite(composite.constBits(), size_t(composite.bytesPerLine()), uint32_t(composite.width()),
                             uint32_t(composite.height()), *scale, batch.outputs, *copy, bytes.get(), row);
          image = Image::make_bgra(size.width, size.height, row, std::shared_ptr<const uint8_t[]>(std::move(bytes)),
                                   row * size.height);
        }
      } catch (const std::bad_alloc&) {
        image = nullptr;
      }
    }
    // The completion runs here, on the reader thread.
    std::exchange(r.completion, nullptr)(std::move(image));
  }
}

// The reader gets a raw pointer; the destructor joins it while state_ still holds State.
PortalScreenshotService::PortalScreenshotService(PortalBus* bus, std::function<std::vector<WaylandOutput>()> outputs,
                                                 PortalCaptureOptions options)
    : state_(std::make_shared<State>()) {
  state_->bus = bus;
  state_->outputs = std::move(outputs);
  state_->options = std::move(options);
  State* s = state_.get();
  state_->reader = std::thread([s] { s->read_files(); });
}

// Under the lock it sets stopping and collects every batch still waiting, asked or answered but
// unread. It then wakes and joins the reader, which finishes any file it is serving, and fails the
// collected batches outside the lock. Portal answers arriving later find no in_flight entry and
// are dropped.
PortalScreenshotService::~PortalScreenshotService() {
  std::vector<Batch> dropped;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->stopping = true;
    Batch waiting;
    waiting.requests.swap(state_->waiting);
    dropped.push_back(std::move(waiting));
    for (auto& [id, batch] : state_->in_flight) dropped.push_back(std::move(batch));
    state_->in_flight.clear();
    for (auto& [batch, uri] : state_->to_read) dropped.push_back(std::move(batch));
    state_->to_read.clear();
  }
  state_->wake.notify_all();
  state_->reader.join();
  for (Batch& b : dropped) fail(b);
  // The calls still in flight end on the bus's thread, which holds the
  // state until then.
  if (state_->bus) {
    std::shared_ptr<State> state = state_;
    // The closing runs on the bus thread, the only one touching calls.
    state_->bus->post([state](sd_bus*) mutable {
      for (auto& [id, call] : state->calls) call->close();
      state->calls.clear();
    });
  }
}

// Once the service is stopping, the completion runs at once on the caller's thread with null.
void PortalScreenshotService::captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) {
  bool taken = false, post = false;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (!state_->stopping) {
      state_->waiting.push_back({rect, std::move(completion)});
      taken = true;
      // Only the first request since the last start_batch posts one.
      post = !std::exchange(state_->batch_posted, true);
    }
  }
  if (!taken) return completion(nullptr);
  if (!post) return;
  // The other requests of this capture come in the same turn of the main
  // loop: they join this one's screenshot.
  std::weak_ptr<State> weak = state_;
  // The weak_ptr makes a post that runs after the service is gone do nothing. Without a Dispatch
  // the batch starts at once, so each request gets its own screenshot.
  if (Dispatch* dispatch = Service<Dispatch>::get_if()) {
    dispatch->post_main([weak] {
      if (auto s = weak.lock()) s->start_batch();
    });
  } else {
    state_->start_batch();
  }
}

// With the default 60 s reply timeout this gives 70.
std::optional<double> PortalScreenshotService::reply_wait_seconds() const {
  // Time to read the file beside the portal's own wait.
  return std::chrono::duration<double>(state_->options.reply_timeout).count() + 10;
}

}  // namespace kv
