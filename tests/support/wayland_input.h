// A pointer of a test's own in a Wayland session (a wlroots virtual
// pointer) that moves to exact places of the compositor's layout,
// fractions of a point included, presses and turns a wheel. It holds a
// connection of its own; every call returns once the compositor has
// handled it.
//
// A client binds a new pointer device only once it hears of it, and a
// press sent before that is lost to it: the session makes its pointer
// before any client starts and keeps it (WaylandSession::pointer()).
#pragma once

#include <linux/input-event-codes.h>

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace kv::testing {

class WaylandSession;

class VirtualPointer {
 public:
  // Connects to the session; throws std::runtime_error when the compositor
  // offers no virtual pointers.
  explicit VirtualPointer(const WaylandSession& session);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  // To (x, y) of the compositor's layout (logical points, y downward; at
  // scale 2, 100.5 is device pixel 201 of an output starting at 0).
  void move_to(double x, double y);
  // A Linux button code: BTN_LEFT, BTN_RIGHT, BTN_SIDE ...
  void press(uint32_t button = BTN_LEFT);
  void release(uint32_t button = BTN_LEFT);
  void click(uint32_t button = BTN_LEFT);
  // A press at `from`, moves in `steps` even steps, the release at `to`.
  void drag(double from_x, double from_y, double to_x, double to_y, int steps = 8);
  // Wheel notches: positive rolls towards the user (the page moves up, as
  // X11's button 5), negative away.
  void scroll(int notches);

 private:
  void roundtrip();
  uint32_t now_ms() const;

  wl_display* display_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  double layout_x_ = 0, layout_y_ = 0, layout_width_ = 0, layout_height_ = 0;
};

}  // namespace kv::testing
