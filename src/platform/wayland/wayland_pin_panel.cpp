/*
 * Shows a pin as a layer surface on the top layer of the output its frame falls on, redrawing the
 * whole buffer whenever dirty_ is set. The surface's place on screen is known only from what was
 * committed, so each committed place gets a wl_display_sync. When the sync is answered,
 * origin_in_effect_ takes that place, and mouse events map to screen points through it, or, where
 * SWAYSOCK is set, through the origin in effect at the left press. The keyboard is held
 * exclusively only while it is wanted, the pointer is over the pin and no modal dialog is up. A
 * frame moved to another output gets a surface there, though not while the left button is down.
 */
#include "platform/wayland/wayland_pin_panel.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <QPainter>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "platform/qt/panel_edge.h"
#include "platform/qt/qt_image_fill.h"
#include "platform/wayland/layer_shell_protocol.h"
#include "platform/wayland/layer_surface.h"
#include "platform/wayland/wayland_display.h"

namespace kv {
namespace {

Rect rect_of(const WholeRect& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }

}  // namespace

class PinViewHandle : public View {
 public:
  explicit PinViewHandle(WaylandPinPanel* p) : panel_(p) {}
  void drop() { panel_ = nullptr; }
  void set_needs_display() override {
    if (panel_) panel_->need_paint();
  }
  // Any invalidated rect repaints the whole pin, since each paint draws the full buffer.
  void set_needs_display_in_rect(Rect) override { set_needs_display(); }
  Rect bounds() const override {
    if (!panel_) return {};
    const Rect f = panel_->frame();
    return {0, 0, f.width, f.height};
  }
  Panel* window() const override { return panel_; }

 private:
  WaylandPinPanel* panel_;
};

// A place committed, until the compositor has handled it.
struct WaylandPinPanel::PlaceInEffect {
  WaylandPinPanel* panel = nullptr;
  wl_callback* sync = nullptr;
  Point origin;
  ~PlaceInEffect() {
    if (sync) wl_callback_destroy(sync);
  }
  static void done(void* data, wl_callback*, uint32_t) {
    auto* place = static_cast<PlaceInEffect*>(data);
    WaylandPinPanel* panel = place->panel;
    // Syncs are answered in order: this one and every one before it.
    while (!panel->places_.empty()) {
      const bool last = panel->places_.front().get() == place;
      panel->origin_in_effect_ = panel->places_.front()->origin;
      panel->places_.pop_front();
      if (last) break;
    }
  }
};

WaylandPinPanel::WaylandPinPanel(const PanelDescription& d, WaylandDisplay& display, WaylandSeat& seat)
    : description_(d), display_(display), seat_(seat), hooks_(d.content) {
  if (auto* image = std::get_if<ImageBackground>(&d.background);
      image && image->image && image->image->is_bgra_premultiplied()) {
    const Image& i = *image->image;
    image_ = QImage(i.bytes(), int(i.width()), int(i.height()), qsizetype(i.bytes_per_row()),
                    QImage::Format_ARGB32_Premultiplied);
  }
  view_ = std::make_shared<PinViewHandle>(this);
  // A pin may come without content, so hooks_ is checked before every use.
  if (hooks_) hooks_->set_view(view_.get());
  description_.content.reset();
  // sway tells its clients where its IPC is.
  const char* sway = std::getenv("SWAYSOCK");
  places_from_press_ = sway && *sway;
}

WaylandPinPanel::~WaylandPinPanel() {
  *alive_ = false;
  view_->drop();
  hide();
}

std::shared_ptr<View> WaylandPinPanel::view() const { return view_; }

void WaylandPinPanel::show() {
  if (surface_) return;
  make_surface();
}

void WaylandPinPanel::hide() {
  wants_keyboard_ = false;
  drop_surface();
}

void WaylandPinPanel::make_surface() {
  const std::vector<WaylandOutput> outputs = display_.outputs();
  if (outputs.empty()) return;
  layout_ = pin_surface_layout(outputs, description_.frame, description_.shadow ? kShadowMargin : 0);
  const WaylandOutput& o = outputs[layout_.output];
  wl_output* output = display_.globals().output_proxy(o.global);
  if (!output) return;
  output_global_ = o.global;
  LayerSurfaceSpec spec;
  spec.layer = 2;  // top: above windows, below the overlays
  spec.name_space = "kestrovin-pin";
  spec.covers_output = false;
  spec.place = rect_of(layout_.surface);
  spec.takes_keyboard = false;
  std::weak_ptr<bool> alive = alive_;
  surface_ = std::make_unique<LayerSurface>(
      display_, output, o, spec,
      [this] {
        dirty_ = true;
        paint();
      },
      [this, alive] {
        // The compositor will not show it there any more (its output
        // went): it goes where it belongs now, once this event is over.
        QTimer::singleShot(0, [this, alive] {
          // The rebuild is skipped when the panel has gone or was hidden before the timer fired.
          if (alive.expired() || !surface_) return;
          drop_surface();
          make_surface();
        });
      });
  surface_->set_input_area(rect_of(layout_.input));
  // Until a sync answers, the origin is where the surface is created: an output at logical (1920,
  // 0) and a surface at (100, 50) give (2020, 50).
  origin_in_effect_ = {o.logical.x + double(layout_.surface.x), o.logical.y + double(layout_.surface.y)};
  drawn_any_ = false;
  // A new surface starts undrawn, without keyboard and without pointer, and update_keyboard and
  // paint start from that state.
  interactivity_ = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
  pointer_over_ = false;
  seat_.attach(surface_->surface(), this);
}

void WaylandPinPanel::drop_surface() {
  // Clearing places_ destroys their syncs, and any press in progress is forgotten with the
  // surface.
  places_.clear();
  press_origin_.reset();
  left_down_ = false;
  if (!surface_) return;
  seat_.forget(surface_->surface());
  surface_.reset();
}

void WaylandPinPanel::take_keyboard() {
  if (description_.keyboard == PanelKeyboard::Never) return;
  wants_keyboard_ = true;
  update_keyboard();
}

void WaylandPinPanel::modal_dialog(bool up) {
  modal_ = up;
  update_keyboard();
}

// Asked for exclusively, the compositor gives the surface the keyboard at
// once; given up, it goes back where it was.
void WaylandPinPanel::update_keyboard() {
  if (!surface_) return;
  // The keyboard is held only when all four hold: wanted, pointer over the pin, no modal dialog,
  // keyboard allowed.
  const bool hold = wants_keyboard_ && pointer_over_ && !modal_ && description_.keyboard != PanelKeyboard::Never;
  const uint32_t mode =
      hold ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
  if (mode == interactivity_) return;
  interactivity_ = mode;
  surface_->set_keyboard_interactivity(mode);
  // Before its first buffer, that commit carries it.
  if (drawn_any_) surface_->commit();
}

bool WaylandPinPanel::has_keyboard() const {
  // Read from the seat's actual keyboard focus, not from wants_keyboard_.
  return surface_ && seat_.keyboard_surface() == surface_->surface();
}

void WaylandPinPanel::set_frame(Rect frame) {
  description_.frame = frame;
  if (!surface_) return;
  const std::vector<WaylandOutput> outputs = display_.outputs();
  if (outputs.empty()) return;
  const double margin = description_.shadow ? kShadowMargin : 0;
  PinSurfaceLayout next = pin_surface_layout(outputs, frame, margin);
  if (outputs[next.output].global != output_global_) {
    if (!left_down_) {
      // It belongs on another output: a surface there.
      drop_surface();
      make_surface();
      return;
    }
    // Dragged across: it stays on its surface until it is let go (the
    // compositor tells the drag to the surface it began on).
    for (size_t i = 0; i < outputs.size(); ++i)
      if (outputs[i].global == output_global_) next = pin_surface_layout_on(outputs, frame, margin, i);
  }
  layout_ = next;
  need_paint();
}

void WaylandPinPanel::placed(Point origin) {
  static const wl_callback_listener listener = {&PlaceInEffect::done};
  auto place = std::make_unique<PlaceInEffect>();
  place->panel = this;
  place->origin = origin;
  // The compositor answers the sync only after handling every request before it, including the
  // commit that carried this place.
  place->sync = wl_display_sync(display_.display());
  wl_callback_add_listener(place->sync, &listener, place.get());
  places_.push_back(std::move(place));
  display_.flush();
}

void WaylandPinPanel::need_paint() {
  dirty_ = true;
  paint_later_.post();
}

void WaylandPinPanel::paint() {
  if (!surface_ || !surface_->configured() || !dirty_ || surface_->waiting_for_frame()) return;
  const double ratio = surface_->scale();
  // Moved or resized, the surface covers where the pin was shown too, for
  // one frame; then it is the pin's own again.
  const PinSurfaceLayout layout = drawn_any_ ? widened_layout(layout_, shown_surface_, ratio) : layout_;
  surface_->set_place(rect_of(layout.surface));
  SurfaceBuffer* buffer = surface_->free_buffer();
  if (!buffer) {
    // Every buffer is still the compositor's: try again in a moment.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(8, [this, alive] {
      if (!alive.expired()) paint();
    });
    return;
  }
  QImage target = buffer->image();
  target.fill(Qt::transparent);
  target.setDevicePixelRatio(ratio);
  {
    QPainter p(&target);
    // layout.pin is divided by the scale into points: at scale 1.5, a pin 300 wide is drawn 200
    // points wide.
    const QRectF area(layout.pin.x / ratio, layout.pin.y / ratio, layout.pin.width / ratio,
                      layout.pin.height / ratio);
    // The shadow of the pin's own surface only.
    const QRectF own((layout_.surface.x - layout.surface.x), (layout_.surface.y - layout.surface.y),
                     double(layout_.surface.width), double(layout_.surface.height));
    // The clip keeps the shadow off the extra area of a widened surface, which stays transparent.
    if (description_.shadow) {
      p.save();
      p.setClipRect(own);
      p.translate(own.topLeft());
      draw_panel_shadow(p, own.size(), area.translated(-own.topLeft()));
      p.restore();
    }
    if (image_.isNull())
      p.fillRect(area, Qt::black);
    else
      draw_image_filling(p, area, image_);
    const PanelBorder& b = description_.border;
    if (b.width > 0) draw_border(p, area, b.width, QColor::fromRgbF(b.white, b.white, b.white, b.alpha));
  }
  surface_->set_input_area(rect_of(layout.input));
  std::weak_ptr<bool> alive = alive_;
  surface_->show(buffer, QRect(0, 0, buffer->width, buffer->height), [this, alive] {
    if (!alive.expired()) paint();
  });
  drawn_any_ = true;
  shown_surface_ = layout_.surface;
  // A widened surface shrinks again with the next frame.
  dirty_ = !(layout.surface == layout_.surface);
  // The place just shown is recorded from its output's logical origin; mouse mapping uses it only
  // once its sync is answered.
  for (const WaylandOutput& o : display_.outputs())
    if (o.global == output_global_)
      placed({o.logical.x + double(layout.surface.x), o.logical.y + double(layout.surface.y)});
}

MouseEvent WaylandPinPanel::mouse_event(Point p) const {
  const std::vector<WaylandOutput> outputs = display_.outputs();
  // While a press holds press_origin_, that origin is used; otherwise the last answered one.
  const Point origin = press_origin_ ? *press_origin_ : origin_in_effect_;
  const Point logical{origin.x + p.x, origin.y + p.y};
  MouseEvent m;
  m.modifier_flags = seat_.modifier_flags();
  m.screen_location = screen_point_of(outputs, logical);
  const Rect& f = description_.frame;
  // Location is in the pin's points with y from its bottom: for frame (100, 200, 300×200) and
  // screen point (150, 350), it is (50, 200 + 200 − 350) = (50, 50).
  m.location = {m.screen_location.x - f.x, f.y + f.height - m.screen_location.y};
  return m;
}

void WaylandPinPanel::pointer_entered(Point p) {
  pointer_over_ = true;
  update_keyboard();
  seat_.set_cursor(CursorKind::Arrow);
  seat_.pointer_seen(mouse_event(p).screen_location);
}

void WaylandPinPanel::pointer_left() {
  pointer_over_ = false;
  // Leaving drops the wish too, so the keyboard comes back only after take_keyboard runs again, as
  // a press does.
  wants_keyboard_ = false;
  update_keyboard();
}

void WaylandPinPanel::pointer_moved(Point p) {
  const MouseEvent m = mouse_event(p);
  seat_.pointer_seen(m.screen_location);
  auto hooks = hooks_;
  if (!hooks) return;
  if (left_down_)
    hooks->mouse_dragged(m);
  else
    hooks->mouse_moved(m);
}

void WaylandPinPanel::pointer_button(uint32_t button, bool pressed, Point p) {
  MouseEvent m = mouse_event(p);
  seat_.pointer_seen(m.screen_location);
  if (pressed) {
    pointer_over_ = true;
    // A press takes the keyboard even when no enter event set pointer_over_ first.
    take_keyboard();
  }
  auto hooks = hooks_;
  if (!hooks) return;
  if (!pressed) {
    if (button == BTN_LEFT && left_down_) {
      left_down_ = false;
      press_origin_.reset();
      std::weak_ptr<bool> alive = alive_;
      // mouse_up may destroy the panel, so set_frame runs only if the panel still exists.
      hooks->mouse_up(m);
      // Let go over another output: it moves to a surface there.
      if (!alive.expired()) set_frame(description_.frame);
    }
    return;
  }
  // A second press soon after the first, near it (on the screen: the pin
  // may have moved between them), is a double click.
  const auto now = std::chrono::steady_clock::now();
  // Only left presses count, and they are compared on the screen: the pin may move between
  // presses, so surface points would not match.
  if (button == BTN_LEFT && now - last_press_ < std::chrono::milliseconds(400) &&
      std::abs(m.screen_location.x - last_press_at_.x) <= 4 && std::abs(m.screen_location.y - last_press_at_.y) <= 4)
    m.click_count = 2;
  if (button == BTN_LEFT) {
    last_press_ = m.click_count == 2 ? std::chrono::steady_clock::time_point{} : now;
    last_press_at_ = m.screen_location;
    left_down_ = true;
    // Where SWAYSOCK is set, mouse events keep mapping through this origin until release, whatever
    // places are answered meanwhile.
    if (places_from_press_) press_origin_ = origin_in_effect_;
    hooks->mouse_down(m);
  } else if (button == BTN_RIGHT) {
    hooks->right_mouse_down(m);
  }
}

void WaylandPinPanel::pointer_wheel(int eighths, Point p) {
  const MouseEvent m = mouse_event(p);
  seat_.pointer_seen(m.screen_location);
  auto hooks = hooks_;
  if (!hooks) return;
  ScrollEvent s;
  s.location = m.location;
  s.modifier_flags = m.modifier_flags;
  // Half a notch of eighths, for example, arrives as a delta of 0.5.
  if (!hooks->wants_whole_notches()) {
    // Every step as it comes, in notches and their fractions.
    s.scrolling_delta_y = double(eighths) / WheelNotches::kEighthsPerNotch;
    hooks->scroll_wheel(s);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // Otherwise steps add up into whole notches, each sent as a scroll of ±1, stopping if the panel
  // goes.
  const int notches = wheel_.add(eighths);
  s.scrolling_delta_y = notches > 0 ? 1 : -1;
  for (int i = 0; i < std::abs(notches) && !alive.expired(); ++i) hooks->scroll_wheel(s);
}

void WaylandPinPanel::key_pressed(const KeyEvent& k) {
  auto hooks = hooks_;
  if (!hooks) return;
  std::weak_ptr<bool> alive = alive_;
  // Command keys try perform_key_equivalent first; key_down runs only if it declined and the panel
  // still exists.
  if ((k.modifier_flags & kModifierCommand) && hooks->perform_key_equivalent(k)) return;
  if (!alive.expired()) hooks->key_down(k);
}

}  // namespace kv
