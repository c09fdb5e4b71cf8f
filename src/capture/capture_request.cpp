#include "capture/capture_request.h"

#include "base/fatal.h"
#include "base/service.h"
#include "platform/dispatch.h"

namespace kv {

std::optional<CaptureJobVariant> CaptureRequest::take_job() {
  std::lock_guard<std::mutex> guard(lock);
  std::optional<CaptureJobVariant> out;
  out.swap(job);
  return out;
}

namespace {

struct CaptureCompletion {
  std::mutex lock;
  struct Payload {
    std::shared_ptr<CaptureSlots> slots;
    std::shared_ptr<CaptureRequest> request;
    size_t index;
  };
  std::optional<Payload> payload;
  DeliveryContinuation continuation;
};

struct OneShotFlag {
  std::mutex lock;
  bool armed = true;
  std::function<void(ImageRef)> continuation;
};

}  // namespace

std::function<void(ImageRef)> make_display_completion(std::shared_ptr<CaptureSlots> slots,
                                                      std::shared_ptr<CaptureRequest> request, size_t index,
                                                      DeliveryContinuation continuation) {
  auto state = std::make_shared<CaptureCompletion>();
  state->payload = CaptureCompletion::Payload{std::move(slots), std::move(request), index};
  state->continuation = std::move(continuation);
  return [state](ImageRef image) {
    std::unique_lock<std::mutex> guard(state->lock);
    if (!state->payload) {
      guard.unlock();
      return;  // a later call: only its image is released
    }
    auto payload = std::move(*state->payload);
    state->payload.reset();
    auto delivery = std::make_shared<CaptureDelivery>(
        CaptureDelivery{std::move(payload.slots), std::move(payload.request), payload.index, std::move(image)});
    Service<Dispatch>::get().post_main(
        [delivery, continuation = state->continuation] { continuation(std::move(*delivery)); });
  };
}

std::function<void(ImageRef)> make_one_shot_completion(std::function<void(ImageRef)> continuation) {
  auto state = std::make_shared<OneShotFlag>();
  state->continuation = std::move(continuation);
  return [state](ImageRef image) {
    std::unique_lock<std::mutex> guard(state->lock);
    if (!state->armed) return;
    state->armed = false;
    Service<Dispatch>::get().post_main(
        [image = std::move(image), continuation = state->continuation]() mutable { continuation(std::move(image)); });
  };
}

std::optional<std::pair<std::vector<ImageRef>, CaptureJobVariant>> store_display_image(CaptureDelivery delivery) {
  std::vector<ImageRef> images;
  {
    std::lock_guard<std::mutex> guard(delivery.slots->lock);
    CaptureSlots& slots = *delivery.slots;
    if (delivery.index >= slots.images.size()) fatal("capture slot index outside the slots");
    slots.images[delivery.index] = std::move(delivery.image);  // an image already there is released
    if (slots.remaining == 0) fatal("more captures than displays");
    if (--slots.remaining != 0) return std::nullopt;
    images.swap(slots.images);
  }
  auto job = delivery.request->take_job();
  if (!job) return std::nullopt;  // the capture already ended; the images go
  return std::make_pair(std::move(images), std::move(*job));
}

}  // namespace kv
