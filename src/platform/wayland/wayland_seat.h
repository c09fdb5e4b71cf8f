// The pointer and keyboard of the compositor's seat on the program's own
// connection, handed to the surfaces of ours they are over or focused on:
// pointer places in surface points with their fractions (wl_fixed: at
// scale 2 every device pixel), keys through xkbcommon with the
// compositor's keymap, repeated by us as the compositor asks.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/geometry.h"
#include "platform/application.h"
#include "platform/events.h"
#include "platform/wayland/xkb_keys.h"

struct wl_cursor_theme;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;

namespace kv {

class WaylandDisplay;

// What a surface of ours gets from the seat; main thread.
class SeatInput {
 public:
  virtual ~SeatInput() = default;
  virtual void pointer_entered(Point p) {}
  virtual void pointer_moved(Point p) {}
  // Linux button codes (BTN_LEFT, BTN_RIGHT, ...).
  virtual void pointer_button(uint32_t button, bool pressed, Point p) {}
  // Vertical wheel: whole notches of a wheel in eighths of a degree
  // (120 a notch; positive rolls away from the user).
  virtual void pointer_wheel(int eighths, Point p) {}
  virtual void pointer_left() {}
  virtual void keyboard_entered() {}
  virtual void keyboard_left() {}
  virtual void key_pressed(const KeyEvent& k) {}
  // A surface that took the keyboard for a while (a menu) gives it back to
  // this one, which had it before.
  virtual void keyboard_given_back() {}
  // A modal dialog of the program's (a Qt window) is up, or gone again:
  // it should have the keys meanwhile.
  virtual void modal_dialog(bool up) {}
};

class WaylandSeat {
 public:
  explicit WaylandSeat(WaylandDisplay& display);
  ~WaylandSeat();
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;

  // Input over or focused on `surface` goes to `input` until forgotten.
  void attach(wl_surface* surface, SeatInput* input);
  void forget(wl_surface* surface);

  // The pointer's shape over our surfaces.
  void set_cursor(CursorKind kind);
  // Where the pointer was last seen over a surface of ours (screen
  // coordinates) goes to `fn`.
  void on_pointer_seen(std::function<void(Point)> fn) { pointer_seen_ = std::move(fn); }
  void pointer_seen(Point screen) {
    if (pointer_seen_) pointer_seen_(screen);
  }
  // The modifiers held now (Shift, Control/Command, Super, Alt).
  uint64_t modifier_flags() const { return keys_.modifier_flags(); }
  // Whether the compositor has given this connection the keyboard (from its
  // enter to its leave, whatever became of the surface), and the serial of
  // the last key or button it sent: what setting the clipboard takes.
  bool holds_keyboard() const { return holds_keyboard_; }
  uint32_t last_input_serial() const { return last_serial_; }
  // The surface of ours the keyboard is on, and what input a surface is
  // attached to (none once forgotten).
  wl_surface* keyboard_surface() const { return keyboard_surface_; }
  SeatInput* attached_input(wl_surface* surface) const { return input_of(surface); }
  // Tells every surface of ours that a modal dialog is up, or gone.
  void modal_dialog(bool up);

 private:
  friend struct SeatEvents;
  SeatInput* input_of(wl_surface* surface) const;
  void capabilities(uint32_t caps);
  void apply_cursor();
  void repeat_key();

  WaylandDisplay& display_;
  wl_seat* seat_;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::map<wl_surface*, SeatInput*> inputs_;
  std::function<void(Point)> pointer_seen_;

  // The pointer.
  wl_surface* pointer_surface_ = nullptr;
  Point pointer_at_;
  uint32_t enter_serial_ = 0;
  int wheel_steps_ = 0;        // discrete steps in this pointer frame
  double wheel_value_ = 0;     // continuous motion in this pointer frame
  double wheel_leftover_ = 0;  // continuous motion not yet a notch
  CursorKind cursor_ = CursorKind::Arrow;
  wl_cursor_theme* cursor_theme_ = nullptr;
  wl_surface* cursor_surface_ = nullptr;
  int cursor_scale_ = 1;

  bool holds_keyboard_ = false;
  uint32_t last_serial_ = 0;

  // The keyboard.
  XkbKeys keys_;
  wl_surface* keyboard_surface_ = nullptr;
  int32_t repeat_rate_ = 25, repeat_delay_ = 600;
  std::optional<uint32_t> repeating_;
  QTimer repeat_timer_;
};

}  // namespace kv
