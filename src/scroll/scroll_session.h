// Scrolling capture: a tall image of content the user scrolls through. A
// red border marks the area, a small control panel shows the progress with
// Cancel and Done, and the area is captured again whenever something is
// drawn in it, as often as one frame at a time allows (at most one frame
// each kScrollFrameMinGap); each frame goes to the stitcher. Where the
// window system cannot report drawing, the area is captured every 0.15 s.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "platform/image.h"
#include "scroll/scroll_session_slot.h"

namespace kv {

// How often the timer ticks: without reports of drawing, a frame each
// tick; with them, a tick only retries a frame that failed or was lost.
inline constexpr double kScrollFrameInterval = 0.15;
// The shortest time between the requests of two frames.
inline constexpr double kScrollFrameMinGap = 1.0 / 120;
// A frame not delivered within this time is given up: the next tick asks
// for a new one, and the late frame is dropped when it comes.
inline constexpr double kScrollFrameTimeLimit = 2.0;

// Starts a scrolling capture of `rect` (capture coordinates, points) on a
// display of `scale` device pixels per point; nothing while one runs. The
// first frame is asked for at once.
void start_scroll_capture(Rect rect, double scale);

// Ends the running scrolling capture: its tall image is copied and pinned.
// Nothing without one.
void finish_scroll_capture();

// Ends the running scrolling capture and drops it: nothing is copied,
// pinned or shown. Nothing without one.
void cancel_scroll_capture();

// Asks for one frame of the session's area now, unless there is no session,
// the screen is still settling, or a frame is in flight (and not yet
// overdue): then, or when the last request was less than kScrollFrameMinGap
// ago, the frame is wanted and taken as soon as it may be.
void capture_scroll_frame();

// The delivery of frame request `request` on the main thread: the image, or
// none when the capture failed. Stitches it and updates the status label.
// Dropped when the session has ended or a newer request was made since.
void handle_scroll_frame(uint64_t request, ImageRef image);

// Takes the session out of its slot, stops its timer and hides its windows;
// none without a session.
std::optional<ScrollSession> take_scroll_session();

}  // namespace kv
