// Reads root-window pixels into opaque B,G,R,A images, on one connection
// that it keeps open between grabs. Used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/image.h"
#include "platform/x11/pixel_convert.h"
#include "platform/x11/screen_map.h"

namespace kv {

class XConnection;
class ShmPool;
class ShmSegment;

class ScreenGrabber {
 public:
  ScreenGrabber(std::string display, std::chrono::milliseconds reply_timeout);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // The pixels of `area` (root-window pixels) as an image of exactly its
  // size; the part outside the root window is opaque black. None when no
  // pixel of the area lies on the root window, the area is wider or taller
  // than X can address (32767), there is no server, the root visual's
  // pixels cannot be converted (it is not TrueColor, see PixelConverter),
  // or the server does not answer within the timeout (the next grab then
  // connects afresh).
  ImageRef grab(const PixelRect& area);

  // Gives back the shared memory kept for the next grabs (not what images
  // still hold); the connection stays.
  void release_memory();

  // Whether the next grab would use shared memory (for tests).
  bool uses_shared_memory() const { return shm_usable_; }

 private:
  bool connect();
  void disconnect();
  using Deadline = std::chrono::steady_clock::time_point;
  // Grabs `inside` (on the root) in strips into `segment`, in the server's
  // layout, handing each strip (its first row, its row count) to
  // `strip_done` as it arrives; false on failure.
  template <typename StripDone>
  bool grab_shm(const PixelRect& inside, ShmSegment& segment, Deadline deadline, StripDone&& strip_done);
  // Grabs `inside` with plain requests, converting it into dst.
  bool grab_plain(const PixelRect& inside, uint8_t* dst, size_t dst_stride, Deadline deadline);
  // `area` through shared memory, into a segment that becomes the image's
  // memory; *shm_failed tells a refusal of shared memory from a broken
  // connection.
  ImageRef grab_into_segment(const PixelRect& area, const PixelRect& inside, Deadline deadline, bool* shm_failed);
  // `area` with plain requests, into memory of its own.
  ImageRef grab_into_buffer(const PixelRect& area, const PixelRect& inside, Deadline deadline);

  std::string display_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<XConnection> conn_;
  std::shared_ptr<ShmPool> pool_;  // declared after conn_: goes first
  std::optional<PixelConverter> converter_;  // none: pixels we cannot read
  bool shm_usable_ = false;
};

}  // namespace kv
