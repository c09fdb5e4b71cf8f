/*
 * Coordinates the threads of one capture. Completions may run on any thread; each fires once
 * through a shared flag and posts its image to the main queue. There store_display_image files the
 * image under the slots' lock and, only once the count reaches zero, locks the request to take the
 * job. So the two locks are taken one at a time, and the job goes to just one of the gather and
 * the timeout.
 */
#include "capture/capture_request.h"

#include "base/fatal.h"
#include "base/service.h"
#include "platform/dispatch.h"

namespace kv {

std::optional<CaptureJobVariant> CaptureRequest::take_job() {
  std::lock_guard<std::mutex> guard(lock);
  std::optional<CaptureJobVariant> out;
  // Swapping under the lock leaves the job empty, so only the first caller gets it.
  out.swap(job);
  return out;
}

std::vector<ImageRef> CaptureSlots::take_arrived() {
  std::lock_guard<std::mutex> guard(lock);
  std::vector<ImageRef> out;
  // Elements are moved out, not erased, so the vector keeps its size.
  for (ImageRef& image : images) out.push_back(std::move(image));
  return out;
}

std::function<void(ImageRef)> make_one_shot_completion(std::function<void(ImageRef)> continuation) {
  struct OneShotFlag {
    std::mutex lock;
    bool armed = true;
    std::function<void(ImageRef)> continuation;
  };
  auto state = std::make_shared<OneShotFlag>();
  state->continuation = std::move(continuation);
  return [state](ImageRef image) {
    std::function<void(ImageRef)> continuation;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      if (!state->armed) return;  // a later call: only its image is released
      state->armed = false;
      // Taken out, so what it holds (a capture's slots and request) goes
      // with the delivery.
      continuation = std::move(state->continuation);
    }
    // The post happens after the lock is released, so the continuation never runs under it.
    Service<Dispatch>::get().post_main(
        [image = std::move(image), continuation = std::move(continuation)]() mutable { continuation(std::move(image)); });
  };
}

std::function<void(ImageRef)> make_display_completion(std::shared_ptr<CaptureSlots> slots,
                                                      std::shared_ptr<CaptureRequest> request, size_t index,
                                                      DeliveryContinuation continuation) {
  // The lambda holds the slots and request by shared pointer, so they live at least until the
  // delivery has run.
  return make_one_shot_completion(
      [slots = std::move(slots), request = std::move(request), index, continuation = std::move(continuation)](
          ImageRef image) { continuation(CaptureDelivery{slots, request, index, std::move(image)}); });
}

std::optional<std::pair<std::vector<ImageRef>, CaptureJobVariant>> store_display_image(CaptureDelivery delivery) {
  std::vector<ImageRef> images;
  {
    std::lock_guard<std::mutex> guard(delivery.slots->lock);
    CaptureSlots& slots = *delivery.slots;
    if (delivery.index >= slots.images.size()) fatal("capture slot index outside the slots");
    slots.images[delivery.index] = std::move(delivery.image);  // an image already there is released
    if (slots.remaining == 0) fatal("more captures than displays");
    // With two displays, the first delivery takes remaining from 2 to 1 and returns none; the
    // second takes it to 0 and moves all images out.
    if (--slots.remaining != 0) return std::nullopt;
    images.swap(slots.images);
  }
  // The slots' lock is already released here, so no two locks are held at once.
  auto job = delivery.request->take_job();
  if (!job) return std::nullopt;  // the capture already ended; the images go
  return std::make_pair(std::move(images), std::move(*job));
}

}  // namespace kv
