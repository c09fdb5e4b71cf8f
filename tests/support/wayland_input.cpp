/*
 * Drives a wlroots virtual pointer over a Wayland connection of its own. The constructor binds the
 * first seat and the virtual pointer manager from the registry, takes the outputs' logical
 * bounding box, and creates the pointer. Each input method sends its events, closes them with a
 * frame, and ends with a roundtrip that throws if the connection broke. Positions are sent as
 * absolute fractions of that bounding box.
 */
#include "support/wayland_input.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "support/wayland_session.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace kv::testing {
namespace {

// Positions go to the compositor as fractions of the layout: this many
// parts to a point keep every wl_fixed (1/256) place exact.
constexpr double kPartsPerPoint = 256;

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

// Only the first seat is bound, at version 1; the manager is bound at the compositor's version,
// capped at 2.
void global(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  auto* g = static_cast<Globals*>(data);
  const std::string_view i = interface;
  if (i == wl_seat_interface.name && !g->seat)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
  else if (i == zwlr_virtual_pointer_manager_v1_interface.name)
    g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, std::min(version, 2u)));
}
// Removals are ignored: the registry is destroyed right after the first roundtrip.
void global_remove(void*, wl_registry*, uint32_t) {}

// Connects and binds the seat and the manager.
Globals connect(const WaylandSession& session, wl_display** display) {
  *display = wl_display_connect(session.socket().c_str());
  if (!*display) throw std::runtime_error("cannot connect to the compositor");
  static const wl_registry_listener listener = {global, global_remove};
  Globals g;
  wl_registry* registry = wl_display_get_registry(*display);
  wl_registry_add_listener(registry, &listener, &g);
  // One roundtrip delivers every global announced so far, so the seat and manager checks after it
  // are final.
  wl_display_roundtrip(*display);
  wl_registry_destroy(registry);
  if (!g.seat) throw std::runtime_error("the compositor has no seat");
  return g;
}

// Milliseconds of the steady clock cut to 32 bits, the width of an event time; the value wraps
// around.
uint32_t monotonic_ms() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace

VirtualPointer::VirtualPointer(const WaylandSession& session) {
  const Globals g = connect(session, &display_);
  seat_ = g.seat;
  manager_ = g.pointers;
  if (!manager_) {
    wl_display_disconnect(display_);
    throw std::runtime_error("the compositor offers no virtual pointers");
  }
  // The layout's bounding box: what absolute positions are fractions of.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  // Outputs count in logical points, size divided by scale. For example, 1920x1080 at (0,0) with
  // scale 2 and 1280x720 at (960,0) with scale 1 give the box 0..2240 by 0..720.
  for (size_t i = 0; i < session.output_count(); ++i) {
    const WaylandOutputSpec& o = session.output(i);
    x0 = std::min(x0, double(o.x)), y0 = std::min(y0, double(o.y));
    x1 = std::max(x1, o.x + double(o.width) / o.scale), y1 = std::max(y1, o.y + double(o.height) / o.scale);
  }
  layout_x_ = x0, layout_y_ = y0, layout_width_ = x1 - x0, layout_height_ = y1 - y0;
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
  // The roundtrip makes sure the compositor has created the pointer before the first move is sent.
  roundtrip();
}

VirtualPointer::~VirtualPointer() {
  zwlr_virtual_pointer_v1_destroy(pointer_);
  zwlr_virtual_pointer_manager_v1_destroy(manager_);
  wl_seat_destroy(seat_);
  // The roundtrip lets the destroy requests reach the compositor before the connection is dropped.
  wl_display_roundtrip(display_);
  wl_display_disconnect(display_);
}

uint32_t VirtualPointer::now_ms() const { return monotonic_ms(); }

void VirtualPointer::roundtrip() {
  if (wl_display_roundtrip(display_) < 0) throw std::runtime_error("the virtual pointer's connection broke");
}

void VirtualPointer::move_to(double x, double y) {
  // For example, x = 100.5 in a box from 0 that is 2240 wide is sent as 25728 parts of 573440,
  // which keeps the half point exact.
  const auto parts = [](double v) { return uint32_t(std::lround(v * kPartsPerPoint)); };
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, now_ms(), parts(x - layout_x_), parts(y - layout_y_),
                                          parts(layout_width_), parts(layout_height_));
  zwlr_virtual_pointer_v1_frame(pointer_);
  roundtrip();
}

void VirtualPointer::press(uint32_t button) {
  zwlr_virtual_pointer_v1_button(pointer_, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  roundtrip();
}

void VirtualPointer::release(uint32_t button) {
  zwlr_virtual_pointer_v1_button(pointer_, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  roundtrip();
}

void VirtualPointer::click(uint32_t button) {
  press(button);
  release(button);
}

void VirtualPointer::drag(double from_x, double from_y, double to_x, double to_y, int steps) {
  move_to(from_x, from_y);
  press();
  for (int i = 1; i <= steps; ++i)
    move_to(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
  release();
}

void VirtualPointer::scroll(int notches) {
  // Each notch is its own frame: a wheel source, one discrete step of ±1 with an axis value of
  // ±15. A single roundtrip covers all notches.
  for (int i = 0; i < std::abs(notches); ++i) {
    const int step = notches > 0 ? 1 : -1;
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(pointer_, now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_int(15 * step), step);
    zwlr_virtual_pointer_v1_frame(pointer_);
  }
  roundtrip();
}

}  // namespace kv::testing
