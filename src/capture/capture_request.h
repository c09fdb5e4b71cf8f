// The bookkeeping of one capture: one completion per display, each posting
// its image to the main queue, where the gather fills that display's slot.
// The completions only move references; the gather alone locks the slots and
// the request, one after the other, so no two locks are ever held together.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "capture/capture_job.h"
#include "platform/image.h"

namespace kv {

struct CaptureSlots {
  explicit CaptureSlots(size_t displays) : images(displays), remaining(displays) {}
  std::mutex lock;
  std::vector<ImageRef> images;  // one per display; empty until it arrives
  size_t remaining;              // displays still pending

  // Moves out the images that have arrived, in display order, leaving every
  // slot empty but in place: a later arrival still finds its slot.
  std::vector<ImageRef> take_arrived();
};

struct CaptureRequest {
  explicit CaptureRequest(CaptureJobVariant j) : job(std::move(j)) {}
  std::mutex lock;
  std::optional<CaptureJobVariant> job;  // taken exactly once

  // Takes the job if it is still there.
  std::optional<CaptureJobVariant> take_job();
};

// What a per-display completion posts to the main queue.
struct CaptureDelivery {
  std::shared_ptr<CaptureSlots> slots;
  std::shared_ptr<CaptureRequest> request;
  size_t index = 0;
  ImageRef image;  // none when the capture of that display failed
};

using DeliveryContinuation = std::function<void(CaptureDelivery)>;

// A completion handler for display `index`: its first call posts a
// CaptureDelivery to the main queue, where `continuation` runs; later calls
// only release their image. Callable from any thread.
std::function<void(ImageRef)> make_display_completion(std::shared_ptr<CaptureSlots> slots,
                                                      std::shared_ptr<CaptureRequest> request, size_t index,
                                                      DeliveryContinuation continuation);

// A completion handler for a single-rectangle request: its first call posts
// the image (or none) to the main queue, where `continuation` runs; later
// calls only release their image.
std::function<void(ImageRef)> make_one_shot_completion(std::function<void(ImageRef)> continuation);

// The gather, on the main queue: stores the delivered image in its slot and
// counts it. For the delivery that completes the set, gives every image in
// display order with the job — unless the job was already taken (a capture
// that timed out), in which case the images are released.
std::optional<std::pair<std::vector<ImageRef>, CaptureJobVariant>> store_display_image(CaptureDelivery delivery);

}  // namespace kv
