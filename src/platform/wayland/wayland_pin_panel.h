// A pin in a Wayland session: a layer surface of our own on the top layer
// (above ordinary windows, below the overlays), on the output the pin
// belongs on, anchored to its top-left corner and placed by its margins.
// The surface is the pin with its shadow's margin around it, the image
// drawn at its exact device pixels inside (pin_surface_layout.h); only the
// pin takes clicks. Moving it moves the margins (a pin whose middle goes to
// another output moves to a surface there); resizing it draws a buffer of
// the new size that shows at the new place in the same frame. It takes the
// keyboard when clicked (or made) and gives it back when the pointer
// leaves it (see below).
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include <QImage>

#include "platform/panel.h"
#include "platform/qt/posted_once.h"
#include "platform/wayland/pin_surface_layout.h"
#include "platform/wayland/wayland_seat.h"
#include "platform/wheel_notches.h"

struct wl_callback;

namespace kv {

class LayerSurface;
class WaylandDisplay;
class PinViewHandle;

class WaylandPinPanel : public Panel, public SeatInput {
 public:
  WaylandPinPanel(const PanelDescription& d, WaylandDisplay& display, WaylandSeat& seat);
  ~WaylandPinPanel() override;

  std::shared_ptr<View> view() const override;
  void show() override;
  void hide() override;
  void take_keyboard() override;
  bool has_keyboard() const override;
  bool is_visible() const override { return surface_ != nullptr; }
  Rect frame() const override { return description_.frame; }
  void set_frame(Rect frame) override;

  void pointer_entered(Point p) override;
  void pointer_moved(Point p) override;
  void pointer_button(uint32_t button, bool pressed, Point p) override;
  void pointer_wheel(int eighths, Point p) override;
  void key_pressed(const KeyEvent& k) override;
  void pointer_left() override;
  void keyboard_given_back() override { take_keyboard(); }
  void modal_dialog(bool up) override;

  // Draws the pin again.
  void need_paint();

 private:
  struct PlaceInEffect;
  void make_surface();
  void drop_surface();
  void paint();
  void update_keyboard();
  // The surface's top-left corner (the compositor's layout points) from the
  // next commit on; the compositor's events use it once it has handled
  // that commit.
  void placed(Point origin);
  MouseEvent mouse_event(Point p) const;

  PanelDescription description_;
  WaylandDisplay& display_;
  WaylandSeat& seat_;
  std::shared_ptr<ViewHooks> hooks_;
  std::shared_ptr<PinViewHandle> view_;
  QImage image_;  // shares the description's image bytes
  std::unique_ptr<LayerSurface> surface_;
  uint32_t output_global_ = 0;
  PinSurfaceLayout layout_;  // where it goes
  WholeRect shown_surface_;  // the pin's own surface in the last frame
  bool drawn_any_ = false;
  bool dirty_ = false;
  PostedOnce paint_later_{[this] { paint(); }};
  // The keyboard: the pin holds it while the pointer is over it, from a
  // click (or its making) until the pointer leaves, unless a modal dialog
  // is up. Sway 1.7 hands the keyboard back to a layer surface that had it
  // whenever anything else takes it, for as long as the surface may have
  // it: so the pin may only while the user is at it.
  bool wants_keyboard_ = false;
  bool pointer_over_ = false;
  bool modal_ = false;
  uint32_t interactivity_ = 0;  // as last set
  // Where the surface's top-left corner is for the events that come now,
  // and the places committed since, each with the sync that says the
  // compositor has handled it.
  Point origin_in_effect_;
  std::deque<std::unique_ptr<PlaceInEffect>> places_;
  // While a button pressed on the surface is held, sway goes on telling
  // the pointer's place from where the surface was at the press, however it
  // moved since; other compositors tell it from where the surface is (as
  // the protocol says), and there this stays empty.
  bool places_from_press_ = false;
  std::optional<Point> press_origin_;
  bool left_down_ = false;
  std::chrono::steady_clock::time_point last_press_{};
  Point last_press_at_;
  WheelNotches wheel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kv
