/*
 * Routes one Wayland seat's pointer and keyboard events to the SeatInput attached to the surface
 * they concern, keeps a themed cursor on those surfaces and repeats held keys with a Qt timer. The
 * static callbacks of SeatEvents, registered as listeners, write straight into WaylandSeat's state
 * (the pointer and keyboard surfaces, position, serials, wheel sums) and then look up the input by
 * surface; events on surfaces never attached reach no one. capabilities creates or releases the
 * pointer and keyboard objects as the seat's capabilities change. forget must be called for a
 * surface before it goes, so that no event is handed to its input afterwards.
 */
#include "platform/wayland/wayland_seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wayland/wayland_display.h"

namespace kv {
namespace {

// The cursor themes' names for each shape, the first found wins.
std::vector<const char*> cursor_names(CursorKind kind) {
  switch (kind) {
    case CursorKind::Arrow: return {"left_ptr", "default"};
    case CursorKind::Crosshair: return {"crosshair", "cross"};
    case CursorKind::OpenHand: return {"openhand", "grab", "hand1"};
    case CursorKind::ClosedHand: return {"closedhand", "grabbing", "fleur"};
    case CursorKind::IBeam: return {"xterm", "text"};
    case CursorKind::ResizeUpDown: return {"sb_v_double_arrow", "ns-resize", "size_ver"};
    case CursorKind::ResizeLeftRight: return {"sb_h_double_arrow", "ew-resize", "size_hor"};
    case CursorKind::ResizeDiagonalNWSE: return {"bd_double_arrow", "nwse-resize", "size_fdiag"};
    case CursorKind::ResizeDiagonalNESW: return {"fd_double_arrow", "nesw-resize", "size_bdiag"};
  }
  // Reached only for a value outside the enumeration.
  return {"left_ptr"};
}

// A wheel's continuous motion (surface points) that makes one notch.
constexpr double kPointsPerNotch = 15;

}  // namespace

struct SeatEvents {
  static WaylandSeat& seat(void* data) { return *static_cast<WaylandSeat*>(data); }


  static Point at(wl_fixed_t x, wl_fixed_t y) { return {wl_fixed_to_double(x), wl_fixed_to_double(y)}; }

  // The enter serial is kept because wl_pointer_set_cursor needs it; the cursor is applied before
  // pointer_entered, so a cursor the input sets there wins.
  static void enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    WaylandSeat& s = seat(data);
    s.pointer_surface_ = surface;
    s.enter_serial_ = serial;
    s.pointer_at_ = at(x, y);
    s.apply_cursor();
    if (SeatInput* in = s.input_of(surface)) in->pointer_entered(s.pointer_at_);
  }
  // The pointer surface is cleared only when it is the one left, so the input of a surface entered
  // since keeps its events.
  static void leave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    WaylandSeat& s = seat(data);
    if (s.pointer_surface_ == surface) s.pointer_surface_ = nullptr;
    if (SeatInput* in = s.input_of(surface)) in->pointer_left();
  }
  static void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WaylandSeat& s = seat(data);
    s.pointer_at_ = at(x, y);
    if (SeatInput* in = s.input_of(s.pointer_surface_)) in->pointer_moved(s.pointer_at_);
  }
  static void button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    WaylandSeat& s = seat(data);
    s.last_serial_ = serial;
    if (SeatInput* in = s.input_of(s.pointer_surface_))
      in->pointer_button(button, state == WL_POINTER_BUTTON_STATE_PRESSED, s.pointer_at_);
  }
  // Continuous motion is only summed here and delivered once per pointer frame.
  static void axis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) seat(data).wheel_value_ += wl_fixed_to_double(value);
  }
  // Discrete steps win over continuous motion: 2 steps give 240 and drop any leftover. Otherwise
  // the motion is turned into 120 per 15 points, and what rounding leaves is carried to the next
  // frame: 10 points give 80, leaving 0; 0.1 points round to 1, leaving -0.025.
  static void frame(void* data, wl_pointer*) {
    WaylandSeat& s = seat(data);
    int eighths = 0;
    if (s.wheel_steps_ != 0) {
      eighths = s.wheel_steps_ * 120;
      s.wheel_leftover_ = 0;
    } else if (s.wheel_value_ != 0) {
      s.wheel_leftover_ += s.wheel_value_;
      eighths = static_cast<int>(std::lround(s.wheel_leftover_ / kPointsPerNotch * 120));
      s.wheel_leftover_ -= eighths * kPointsPerNotch / 120;
    }
    s.wheel_steps_ = 0;
    s.wheel_value_ = 0;
    // Wayland's axis grows as content moves up: the opposite of ours.
    if (eighths != 0)
      if (SeatInput* in = s.input_of(s.pointer_surface_)) in->pointer_wheel(-eighths, s.pointer_at_);
  }
  // Every listener slot must hold a function, even for events that are ignored.
  static void axis_source(void*, wl_pointer*, uint32_t) {}
  static void axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
  // Whole notches from a wheel, counted apart from the motion so that frame can prefer them.
  static void axis_discrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) seat(data).wheel_steps_ += discrete;
  }

  // The descriptor is this client's to close, and it is closed whether or not the keymap could be
  // read.
  static void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    WaylandSeat& s = seat(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (text != MAP_FAILED) {
        s.keys_.set_keymap(std::string_view(static_cast<const char*>(text), size));
        munmap(text, size);
      }
    }
    close(fd);
  }
  static void kb_enter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*) {
    WaylandSeat& s = seat(data);
    s.holds_keyboard_ = true;
    s.last_serial_ = serial;
    s.keyboard_surface_ = surface;
    if (SeatInput* in = s.input_of(surface)) in->keyboard_entered();
  }
  // Losing the keyboard ends any key repeat at once.
  static void kb_leave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    WaylandSeat& s = seat(data);
    s.holds_keyboard_ = false;
    s.repeating_.reset();
    s.repeat_timer_.stop();
    if (s.keyboard_surface_ == surface) s.keyboard_surface_ = nullptr;
    if (SeatInput* in = s.input_of(surface)) in->keyboard_left();
  }
  // A release ends the repeat only when it is the key being repeated; a press of a key that cannot
  // repeat ends the repeat of the previous one.
  static void key(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    WaylandSeat& s = seat(data);
    s.last_serial_ = serial;
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
      if (s.repeating_ == key) {
        s.repeating_.reset();
        s.repeat_timer_.stop();
      }
      return;
    }
    const std::optional<KeyEvent> k = s.keys_.press(key);
    // The first repeat waits the compositor's delay; repeat_key then switches the timer to the
    // rate's interval.
    if (k && s.keys_.repeats(key) && s.repeat_rate_ > 0) {
      s.repeating_ = key;
      s.repeat_timer_.start(s.repeat_delay_);
    } else {
      s.repeating_.reset();
      s.repeat_timer_.stop();
    }
    if (!k) return;
    if (SeatInput* in = s.input_of(s.keyboard_surface_)) in->key_pressed(*k);
  }
  static void modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                        uint32_t group) {
    seat(data).keys_.set_modifiers(depressed, latched, locked, group);
  }
  // A rate of 0 or less turns repeating off: key never starts the timer.
  static void repeat_info(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    WaylandSeat& s = seat(data);
    s.repeat_rate_ = rate;
    s.repeat_delay_ = delay;
  }
};

namespace {
// Positional: the functions must stand in the order of the protocol's events.
const wl_pointer_listener kPointerListener = {SeatEvents::enter,       SeatEvents::leave,      SeatEvents::motion,
                                              SeatEvents::button,      SeatEvents::axis,       SeatEvents::frame,
                                              SeatEvents::axis_source, SeatEvents::axis_stop,  SeatEvents::axis_discrete};
const wl_keyboard_listener kKeyboardListener = {SeatEvents::keymap, SeatEvents::kb_enter,  SeatEvents::kb_leave,
                                                SeatEvents::key,    SeatEvents::modifiers, SeatEvents::repeat_info};
}  // namespace

// The timer is connected even without a seat; with no seat, no pointer or keyboard is ever made.
WaylandSeat::WaylandSeat(WaylandDisplay& display) : display_(display), seat_(display.globals().seat()) {
  repeat_timer_.setSingleShot(false);
  QObject::connect(&repeat_timer_, &QTimer::timeout, [this] { repeat_key(); });
  if (!seat_) return;
  capabilities(display.globals().seat_capabilities());
  display.set_seat_capabilities_changed([this](uint32_t caps) { capabilities(caps); });
}

// The capabilities callback is dropped first, so the display cannot call into this seat while it
// is torn down; capabilities(0) then releases both devices.
WaylandSeat::~WaylandSeat() {
  display_.set_seat_capabilities_changed({});
  if (cursor_surface_) wl_surface_destroy(cursor_surface_);
  if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
  capabilities(0);
}

// Release tells the compositor the object is gone and is used where the seat's version has it;
// older seats only destroy the proxy.
void WaylandSeat::capabilities(uint32_t caps) {
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool can_release = display_.globals().seat_version() >= WL_POINTER_RELEASE_SINCE_VERSION;
  if (pointer && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!pointer && pointer_) {
    can_release ? wl_pointer_release(pointer_) : wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    pointer_surface_ = nullptr;
  }
  // Dropping the keyboard also ends its focus and any repeat, which would otherwise keep firing.
  if (keyboard && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
  } else if (!keyboard && keyboard_) {
    can_release ? wl_keyboard_release(keyboard_) : wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    keyboard_surface_ = nullptr;
    holds_keyboard_ = false;
    repeating_.reset();
    repeat_timer_.stop();
  }
}

// A surface holds one input; attaching again replaces the earlier one.
void WaylandSeat::attach(wl_surface* surface, SeatInput* input) { inputs_[surface] = input; }

void WaylandSeat::forget(wl_surface* surface) {
  inputs_.erase(surface);
  if (pointer_surface_ == surface) pointer_surface_ = nullptr;
  if (keyboard_surface_ == surface) {
    keyboard_surface_ = nullptr;
    repeating_.reset();
    repeat_timer_.stop();
  }
}

// The surfaces are copied first because an input's modal_dialog may attach or forget surfaces
// while the map is walked; each is looked up again, so one forgotten meanwhile is skipped.
void WaylandSeat::modal_dialog(bool up) {
  std::vector<wl_surface*> surfaces;
  for (const auto& [surface, input] : inputs_) surfaces.push_back(surface);
  for (wl_surface* surface : surfaces)
    if (SeatInput* in = input_of(surface)) in->modal_dialog(up);
  // Sends the requests the inputs made at once, without waiting for the event loop.
  display_.flush();
}

SeatInput* WaylandSeat::input_of(wl_surface* surface) const {
  if (!surface) return nullptr;
  auto it = inputs_.find(surface);
  return it == inputs_.end() ? nullptr : it->second;
}

// Each firing sets the interval from the rate: 25 a second gives 40 ms, and more than 1000 a
// second is held at 1 ms.
void WaylandSeat::repeat_key() {
  if (!repeating_ || repeat_rate_ <= 0) return;
  repeat_timer_.setInterval(std::max(1, 1000 / repeat_rate_));
  // The repeat flag lets the key handler tell a repeat from a fresh press.
  const std::optional<KeyEvent> k = keys_.press(*repeating_, true);
  if (!k) return;
  if (SeatInput* in = input_of(keyboard_surface_)) in->key_pressed(*k);
}

void WaylandSeat::set_cursor(CursorKind kind) {
  cursor_ = kind;
  apply_cursor();
}

void WaylandSeat::apply_cursor() {
  if (!pointer_ || !pointer_surface_ || !input_of(pointer_surface_)) return;
  const WaylandRegistry& g = display_.globals();
  if (!cursor_theme_) {
    // Sharp on the densest output.
    int scale = 1;
    for (const WaylandOutput& o : display_.outputs()) scale = std::max(scale, int(std::ceil(o.scale())));
    cursor_scale_ = scale;
    const char* size_text = std::getenv("XCURSOR_SIZE");
    // A missing, zero or negative XCURSOR_SIZE gives 24.
    const int size = size_text && std::atoi(size_text) > 0 ? std::atoi(size_text) : 24;
    cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale, g.shm());
    if (!cursor_theme_) return;
    cursor_surface_ = wl_compositor_create_surface(g.compositor());
  }
  wl_cursor* cursor = nullptr;
  for (const char* name : cursor_names(cursor_))
    if ((cursor = wl_cursor_theme_get_cursor(cursor_theme_, name))) break;
  // left_ptr once more, for a theme without any of the shape's names.
  if (!cursor) cursor = wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr");
  if (!cursor || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  if (g.compositor_version() >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
    wl_surface_set_buffer_scale(cursor_surface_, cursor_scale_);
  wl_surface_attach(cursor_surface_, buffer, 0, 0);
  // Damages the whole surface whatever the image's size.
  wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(cursor_surface_);
  wl_pointer_set_cursor(pointer_, enter_serial_, cursor_surface_, int32_t(image->hotspot_x) / cursor_scale_,
                        int32_t(image->hotspot_y) / cursor_scale_);
}

}  // namespace kv
