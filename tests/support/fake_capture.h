// Fakes for capture: a screenshot service whose requests the test
// completes (from any thread), a window list, alerts and overlay views.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/service.h"
#include "overlay/editor/open_overlay.h"
#include "platform/alert.h"
#include "platform/screenshot.h"
#include "platform/window_list.h"

namespace kv::testing {

// Holds each capture request until the test takes it; the test then runs each Request's completion
// with an image of its choosing, on whatever thread it likes.
class FakeScreenshotService : public ScreenshotService {
 public:
  struct Request {
    Rect rect;
    std::function<void(ImageRef)> completion;
  };
  // Only records the request; nothing completes until a test calls take() and runs the completion.
  void captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) override {
    std::lock_guard<std::mutex> g(mu);
    requests.push_back({rect, std::move(completion)});
  }
  std::vector<Request> take() {
    std::lock_guard<std::mutex> g(mu);
    // Swaps the list out under the lock, so completions run after it is released and can queue new
    // requests without deadlocking on `mu`.
    return std::exchange(requests, {});
  }
  std::mutex mu;
  std::vector<Request> requests;
};

// A w x h opaque image of one colour (B,G,R,A bytes), or with a marker
// byte so that images can be told apart.
inline ImageRef solid_image(uint32_t w, uint32_t h, uint8_t marker = 0) {
  const size_t len = static_cast<size_t>(w) * h * 4;
  std::shared_ptr<uint8_t[]> b(new uint8_t[len]);
  for (size_t i = 0; i < len; i += 4) {
    // The marker goes in the blue byte; green and red stay zero and alpha is opaque.
    b[i] = marker, b[i + 1] = 0, b[i + 2] = 0, b[i + 3] = 255;
  }
  return Image::make_bgra(w, h, w * 4, b, len);
}

class FakeWindowList : public WindowList {
 public:
  std::optional<std::vector<WindowListEntry>> on_screen_windows() const override { return entries; }
  // Starts as an empty list rather than none; set it to std::nullopt to make the window list
  // unavailable.
  std::optional<std::vector<WindowListEntry>> entries = std::vector<WindowListEntry>{};
};

class FakeAlerts : public Alerts {
 public:
  int run_modal(const std::string& message, const std::string& informative,
                const std::vector<std::string>& buttons) override {
    shown.push_back({message, informative, buttons});
    // Returns `answer` for every alert, whatever buttons it offers.
    return answer;
  }
  struct Shown {
    std::string message, informative;
    std::vector<std::string> buttons;
  };
  std::vector<Shown> shown;
  int answer = 1001;
};

class RecordingViewHooks : public ViewHooks {
 public:
  explicit RecordingViewHooks(uint64_t d) : display(d) {}
  uint64_t display;
};

class FakeOverlayViews : public OverlayViewFactory {
 public:
  std::shared_ptr<ViewHooks> make_overlay_view(uint64_t display_index) override {
    made.push_back(display_index);
    // Each view keeps the display it was made for, the same index logged in `made`.
    return std::make_shared<RecordingViewHooks>(display_index);
  }
  std::vector<uint64_t> made;
};

struct FakeCapturePlatform {
  FakeScreenshotService screenshots;
  FakeWindowList windows;
  FakeAlerts alerts;
  FakeOverlayViews views;
  // The Scoped members come after the fakes, so they are installed after the fakes exist and
  // removed before the fakes are destroyed.
  Service<ScreenshotService>::Scoped s1{&screenshots};
  Service<WindowList>::Scoped s2{&windows};
  Service<Alerts>::Scoped s3{&alerts};
  Service<OverlayViewFactory>::Scoped s4{&views};
};

}  // namespace kv::testing
