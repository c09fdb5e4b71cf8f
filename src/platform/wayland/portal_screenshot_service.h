// The screenshot service of a desktop that lets no client copy the screen
// itself (GNOME): the desktop portal's Screenshot. The requests of one
// capture (made back to back on the main thread) share one portal
// screenshot; its file is read (as a regular file only), decoded off the
// main thread and cut into each output's part in the output's own device
// pixels, and removed when the portal made it in a temporary folder for us.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screenshot.h"
#include "platform/wayland/output_layout.h"

namespace kv {

class PortalBus;

struct PortalCaptureOptions {
  // The portal may wait on the desktop's question whether Kestrovin may
  // take screenshots: a capture without an answer by then completes with
  // none.
  std::chrono::milliseconds reply_timeout{std::chrono::seconds(60)};
  // Where a portal's temporary copy may lie; empty: /tmp and $TMPDIR.
  std::vector<std::string> temporary_folders;
};

class PortalScreenshotService final : public ScreenshotService {
 public:
  // `bus` (none: every capture fails) outlives the service; `outputs` are
  // the outputs as the main connection knows them.
  PortalScreenshotService(PortalBus* bus, std::function<std::vector<WaylandOutput>()> outputs,
                          PortalCaptureOptions options = {});
  // Requests still waiting complete with none.
  ~PortalScreenshotService() override;
  PortalScreenshotService(const PortalScreenshotService&) = delete;
  PortalScreenshotService& operator=(const PortalScreenshotService&) = delete;

  // The completion runs once, on a thread of the service's: with the
  // request's part of the screen (a whole output in its own device pixels,
  // opaque B,G,R,A), or none when the portal is missing, refused, was
  // cancelled or did not answer in time, or its file is not a picture of
  // the outputs.
  void captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) override;
  std::optional<double> reply_wait_seconds() const override;
  bool warms_up() const override { return false; }

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kv
