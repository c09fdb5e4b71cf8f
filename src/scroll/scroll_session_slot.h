// The running scrolling capture, if any: at most one at a time, in its own
// main-thread slot.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry.h"
#include "base/slot.h"
#include "platform/area_changes.h"
#include "platform/panel.h"
#include "platform/timers.h"
#include "stitch/stitch_state.h"

namespace kv {

struct ScrollSession {
  StitchState stitch;                   // the frames stitched so far
  std::unique_ptr<Panel> border_window;  // the red line around the area
  std::unique_ptr<Panel> control_panel;  // status label (label 0), Cancel, Done
  std::shared_ptr<Timer> timer;          // the repeating frame timer
  // Reports drawing in the area; none where the window system cannot tell,
  // and then every tick of the timer takes a frame.
  std::unique_ptr<AreaWatch> watch;
  // Waits out the shortest gap between two frames, when a change came
  // sooner.
  std::shared_ptr<Timer> gap_timer;
  Rect rect;                             // the frames' area, capture coordinates
  double scale = 1;                      // device pixels per point
  uint64_t held_rows = 0;  // device rows at the area's top that the panel holds
  uint64_t id = 0;  // tells this session from later ones
  // The overlay that was just closed may still be on the screen: no frame
  // is asked for until what it covered has been drawn again.
  bool settling = false;
  // A frame is in flight: from its request until its delivery on the main
  // thread, or until it is given up as lost.
  bool busy = false;
  double busy_since = 0;        // Clock seconds at the request in flight
  uint64_t frame_request = 0;   // the number of the latest request
  // The area may have changed since the last frame was asked for: another
  // is taken as soon as one may be.
  bool wanted = false;
};

Slot<ScrollSession>& scroll_session_slot();

// Whether a scrolling capture is running; takes no borrow.
bool scroll_session_exists();

}  // namespace kv
