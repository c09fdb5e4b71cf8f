/*
 * Makes the panels of a Wayland session and implements the overlay and toast kinds. make_panel
 * uses layer-surface overlays and toasts when the compositor has a layer shell, along with the pin
 * and scroll panels for their roles. With only a wm_base it uses windows of our own for overlays
 * and toasts, and Qt's panel otherwise. An overlay gathers what its view invalidates into a region
 * of points, then paints it in bands into a free buffer after copying in, from the shown buffer,
 * what that buffer lacks. It turns seat input on its surface into events for its hooks, and the
 * factory's keyboard_holder_ names the overlay that last took the keyboard.
 */
#include "platform/wayland/wayland_panels.h"

#include <linux/input-event-codes.h>

#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/qt/band_painting.h"
#include "platform/qt/posted_once.h"
#include "platform/wayland/layer_surface.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_pin_panel.h"
#include "platform/wayland/wayland_scroll_panels.h"
#include "platform/wayland/wayland_seat.h"

namespace kv {
namespace {

// Bands drawn into a small block, then copied into the buffer.
class BufferTarget : public BandTarget {
 public:
  // One block serves every band: rows_per_block ignores the width and always allows kMaxBandRows,
  // and next_block's resize keeps the vector's storage once it has grown.
  explicit BufferTarget(SurfaceBuffer& b) : b_(b) {}
  uint32_t rows_per_block(uint32_t) const override { return kMaxBandRows; }
  uint8_t* next_block(uint32_t width, uint32_t rows) override {
    width_ = width;
    block_.resize(size_t(width) * rows * 4);
    return block_.data();
  }
  // For a block 100 pixels wide and part (2, 1, 10×3), source row r starts at byte ((1 + r) × 100
  // + 2) × 4, and its 40 bytes land at byte x × 4 of buffer row y + r.
  void put_block(const QRect& part, int32_t x, int32_t y) override {
    for (int r = 0; r < part.height(); ++r)
      std::memcpy(b_.row(y + r) + size_t(x) * 4, block_.data() + (size_t(part.y() + r) * width_ + size_t(part.x())) * 4,
                  size_t(part.width()) * 4);
  }

 private:
  SurfaceBuffer& b_;
  std::vector<uint8_t> block_;
  uint32_t width_ = 0;
};

// The area is clipped to the destination's size and copied row by row at the same coordinates in
// both buffers, so the source must be at least as large as what is copied.
void copy_rects(const SurfaceBuffer& from, SurfaceBuffer& to, const QRegion& area) {
  for (const QRect& r : area & QRect(0, 0, to.width, to.height))
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::memcpy(to.row(y) + size_t(r.x()) * 4, from.row(y) + size_t(r.x()) * 4, size_t(r.width()) * 4);
}

class OverlayViewHandle;

}  // namespace

// An overlay covering one output.
class WaylandOverlayPanel : public Panel, public SeatInput {
 public:
  WaylandOverlayPanel(const PanelDescription& d, WaylandPanelFactory& factory);
  ~WaylandOverlayPanel() override;

  std::shared_ptr<View> view() const override;
  void show() override;
  void hide() override;
  void take_keyboard() override;
  // Answers from the factory's record of the overlay that last took the keyboard, not from the
  // seat's focus.
  bool has_keyboard() const override { return factory_.keyboard_holder_ == this; }
  bool is_visible() const override { return surface_ != nullptr; }
  Rect frame() const override { return description_.frame; }
  void set_frame(Rect frame) override { description_.frame = frame; }

  Rect bounds() const { return {0, 0, description_.frame.width, description_.frame.height}; }
  void need(const QRect& points);

  void pointer_entered(Point p) override;
  void pointer_moved(Point p) override;
  void pointer_button(uint32_t button, bool pressed, Point p) override;
  void pointer_wheel(int eighths, Point p) override;
  void key_pressed(const KeyEvent& k) override;

 private:
  MouseEvent mouse_event(Point p) const;
  void schedule_paint();
  void paint();
  void give_up_keyboard_to_others();

  PanelDescription description_;
  WaylandPanelFactory& factory_;
  std::shared_ptr<ViewHooks> hooks_;
  std::shared_ptr<OverlayViewHandle> view_;
  QImage background_;
  uint32_t output_global_ = 0;
  std::unique_ptr<LayerSurface> surface_;
  QRegion needed_;  // points
  PostedOnce paint_later_{[this] { paint(); }};
  bool wants_keyboard_ = false;
  bool left_down_ = false;
  std::chrono::steady_clock::time_point last_press_{};
  Point last_press_at_;
  WheelNotches wheel_;
  // Gone when the panel is: handlers that may drop it look first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace {

class OverlayViewHandle : public View {
 public:
  explicit OverlayViewHandle(WaylandOverlayPanel* p) : panel_(p) {}
  void drop() { panel_ = nullptr; }
  void set_needs_display() override {
    if (panel_) panel_->need(QRectF(qrect(panel_->bounds())).toAlignedRect());
  }
  void set_needs_display_in_rect(Rect r) override {
    // toAlignedRect rounds outward to whole points, so (0.5, 0.5, 1×1) becomes (0, 0, 2×2) and no
    // partly covered point is left unpainted.
    if (panel_) panel_->need(QRectF(r.x, r.y, r.width, r.height).toAlignedRect());
  }
  // After drop(), bounds are empty, window() is null and invalidations do nothing.
  Rect bounds() const override { return panel_ ? panel_->bounds() : Rect{}; }
  Panel* window() const override { return panel_; }

 private:
  static QRectF qrect(Rect r) { return QRectF(r.x, r.y, r.width, r.height); }
  WaylandOverlayPanel* panel_;
};

}  // namespace

WaylandOverlayPanel::WaylandOverlayPanel(const PanelDescription& d, WaylandPanelFactory& factory)
    : description_(d), factory_(factory), hooks_(d.content) {
  // Only a premultiplied BGRA image becomes the background; QImage wraps its bytes without copying
  // them, so they must outlive background_. Any other background leaves background_ null.
  if (auto* image = std::get_if<ImageBackground>(&d.background); image && image->image &&
                                                                  image->image->is_bgra_premultiplied()) {
    const Image& i = *image->image;
    background_ = QImage(i.bytes(), int(i.width()), int(i.height()), qsizetype(i.bytes_per_row()),
                         QImage::Format_ARGB32_Premultiplied);
  }
  const std::vector<WaylandOutput> outputs = factory_.display_.outputs();
  // The output is chosen once, from the frame at construction; if it has gone by the time show()
  // runs, the panel stays hidden.
  if (!outputs.empty()) output_global_ = outputs[output_for_frame(outputs, d.frame)].global;
  view_ = std::make_shared<OverlayViewHandle>(this);
  // make_panel makes overlays only for descriptions with content, so hooks_ is not null here.
  hooks_->set_view(view_.get());
  description_.content.reset();
}

WaylandOverlayPanel::~WaylandOverlayPanel() {
  *alive_ = false;
  view_->drop();
  hide();
}

std::shared_ptr<View> WaylandOverlayPanel::view() const { return view_; }

void WaylandOverlayPanel::show() {
  if (surface_) return;
  const std::vector<WaylandOutput> outputs = factory_.display_.outputs();
  const WaylandOutput* info = nullptr;
  for (const WaylandOutput& o : outputs)
    if (o.global == output_global_) info = &o;
  wl_output* output = factory_.display_.globals().output_proxy(output_global_);
  if (!info || !output) return;
  LayerSurfaceSpec spec;
  spec.layer = 3;  // overlay
  spec.name_space = "kestrovin-overlay";
  spec.takes_keyboard = wants_keyboard_;
  spec.window = !factory_.display_.globals().layer_shell();
  std::weak_ptr<bool> alive = alive_;
  surface_ = std::make_unique<LayerSurface>(
      factory_.display_, output, *info, spec,
      [this] {
        // Each configure marks the whole surface as needed and paints at once.
        needed_ = QRectF(0, 0, description_.frame.width, description_.frame.height).toAlignedRect();
        paint();
      },
      [this, alive] {
        // Only the program closes its panels: the view is told.
        auto hooks = hooks_;
        if (!alive.expired()) hooks->close_requested();
      });
  factory_.seat_.attach(surface_->surface(), this);
}

void WaylandOverlayPanel::hide() {
  if (factory_.keyboard_holder_ == this) factory_.keyboard_holder_ = nullptr;
  wants_keyboard_ = false;
  if (!surface_) return;
  factory_.seat_.forget(surface_->surface());
  if (surface_->is_window()) {
    // Where only the client with the keyboard may set the clipboard (the
    // core protocol), what closes the overlay (a copy) finishes before its
    // window goes: the window stays until the handler returns.
    surface_->forget_callbacks();
    // The surface's only owner is a zero-delay timer's lambda, so the surface is destroyed after
    // the current handler has returned.
    std::shared_ptr<LayerSurface> closing(std::move(surface_));
    QTimer::singleShot(0, [closing] {});
    return;
  }
  surface_.reset();
}

void WaylandOverlayPanel::take_keyboard() {
  // Panels that never take the keyboard, and hidden ones, ignore this.
  if (description_.keyboard == PanelKeyboard::Never || !surface_) return;
  WaylandOverlayPanel* previous = factory_.keyboard_holder_;
  factory_.keyboard_holder_ = this;
  wants_keyboard_ = true;
  // This one asks first, then the other lets go: the compositor gives the
  // keyboard to the one that still asks.
  surface_->set_takes_keyboard(true);
  if (previous && previous != this && previous->surface_) {
    previous->wants_keyboard_ = false;
    previous->surface_->set_takes_keyboard(false);
  }
}

void WaylandOverlayPanel::need(const QRect& points) {
  // Requests add up in needed_ until the next paint takes them all, however many arrive before it
  // runs.
  needed_ += points;
  schedule_paint();
}

void WaylandOverlayPanel::schedule_paint() { paint_later_.post(); }

void WaylandOverlayPanel::paint() {
  // Nothing is painted before the first configure, while a frame is pending, or with nothing
  // needed; the configure and frame callbacks call paint again, so the region waits in needed_.
  if (!surface_ || !surface_->configured() || surface_->waiting_for_frame() || needed_.isEmpty()) return;
  SurfaceBuffer* buffer = surface_->free_buffer();
  if (!buffer) return;  // the frame callback tries again
  const double ratio = surface_->scale();
  const QSize device(buffer->width, buffer->height);
  const QRect all_points = QRectF(0, 0, surface_->size().width, surface_->size().height).toAlignedRect();
  const SurfaceBuffer* shown = surface_->shown_buffer();
  // A buffer never drawn first gets the whole shown image, or, with nothing shown yet, the whole
  // surface is repainted. A buffer drawn before, but not the one shown, gets only the parts
  // recorded in its behind region.
  if (!buffer->ever_drawn) {
    if (shown)
      copy_rects(*shown, *buffer, QRect(QPoint(0, 0), device));
    else
      needed_ = all_points;
  } else if (shown && shown != buffer) {
    copy_rects(*shown, *buffer, buffer->behind);
  }
  // needed_ empties before drawing, so requests made while the hooks draw go to the next paint.
  const QRegion area = needed_ & all_points;
  needed_ = QRegion();
  QRegion damage;
  // Damage is reported in device pixels, converted through the surface's scale.
  for (const QRect& r : area) damage += device_rect(r, ratio, device);
  BufferTarget target(*buffer);
  const Rect bounds = this->bounds();
  auto hooks = hooks_;
  hooks->begin_frame();
  paint_in_bands(area, ratio, device, target, background_, [&](QPainter& p) { hooks->draw(p, bounds); });
  std::weak_ptr<bool> alive = alive_;
  // When the compositor wants the next frame, paint runs again if the panel still exists and takes
  // whatever was needed in the meantime.
  surface_->show(buffer, damage, [this, alive] {
    if (!alive.expired()) paint();
  });
}

MouseEvent WaylandOverlayPanel::mouse_event(Point p) const {
  MouseEvent m;
  m.location = p;
  m.modifier_flags = factory_.seat_.modifier_flags();
  const Rect& f = description_.frame;
  // Surface points grow downward from the frame's top, screen points upward from its bottom: for
  // frame (100, 200, 800×600) and p = (10, 20), the screen location is (110, 200 + 600 − 20) =
  // (110, 780).
  m.screen_location = {f.x + p.x, f.y + f.height - p.y};
  return m;
}

void WaylandOverlayPanel::pointer_entered(Point p) {
  factory_.seat_.pointer_seen(mouse_event(p).screen_location);
  auto hooks = hooks_;
  hooks->cursor_update(mouse_event(p));
}

void WaylandOverlayPanel::pointer_moved(Point p) {
  const MouseEvent m = mouse_event(p);
  factory_.seat_.pointer_seen(m.screen_location);
  auto hooks = hooks_;
  if (left_down_)
    hooks->mouse_dragged(m);
  else
    hooks->mouse_moved(m);
}

void WaylandOverlayPanel::pointer_button(uint32_t button, bool pressed, Point p) {
  MouseEvent m = mouse_event(p);
  auto hooks = hooks_;
  if (!pressed) {
    // Only the left button's release is reported, and only after its press was seen on this panel.
    if (button == BTN_LEFT && left_down_) {
      left_down_ = false;
      hooks->mouse_up(m);
    }
    return;
  }
  // A second press soon after the first, near it, is a double click.
  const auto now = std::chrono::steady_clock::now();
  // After a first press at time t and (50, 50), a press at t + 300 ms and (53, 48) is a double
  // click; one at t + 500 ms, or 5 points away on either axis, is a single click.
  if (now - last_press_ < std::chrono::milliseconds(400) && std::abs(p.x - last_press_at_.x) <= 4 &&
      std::abs(p.y - last_press_at_.y) <= 4)
    m.click_count = 2;
  // After a double click the last press time is cleared, so a third quick press starts a new
  // single click.
  last_press_ = m.click_count == 2 ? std::chrono::steady_clock::time_point{} : now;
  last_press_at_ = p;
  if (button == BTN_LEFT) {
    left_down_ = true;
    hooks->mouse_down(m);
  } else if (button == BTN_RIGHT) {
    hooks->right_mouse_down(m);
  }
}

void WaylandOverlayPanel::pointer_wheel(int eighths, Point p) {
  auto hooks = hooks_;
  std::weak_ptr<bool> alive = alive_;
  ScrollEvent s;
  s.location = p;
  s.modifier_flags = factory_.seat_.modifier_flags();
  // Wheel steps add up in wheel_ into whole notches; with no whole notch yet, notches is 0 and the
  // loop below does not run.
  const int notches = wheel_.add(eighths);
  s.scrolling_delta_y = notches > 0 ? 1 : -1;
  for (int i = 0; i < std::abs(notches) && !alive.expired(); ++i) hooks->scroll_wheel(s);
}

void WaylandOverlayPanel::key_pressed(const KeyEvent& k) {
  auto hooks = hooks_;
  std::weak_ptr<bool> alive = alive_;
  // Keys with Command go first to perform_key_equivalent; key_down gets them only when that
  // declined and the panel still exists.
  if ((k.modifier_flags & kModifierCommand) && hooks->perform_key_equivalent(k)) return;
  if (!alive.expired()) hooks->key_down(k);
}

namespace {

// A toast: what the Qt panel of its description draws, on a layer surface
// that lets every click through.
class WaylandToastPanel : public Panel {
 public:
  // drawn_ is only ever rendered into this panel's buffers.
  WaylandToastPanel(const PanelDescription& d, WaylandDisplay& display, QtPanelFactory& qt)
      : description_(d), display_(display), drawn_(d, qt) {}
  ~WaylandToastPanel() override { hide(); }

  std::shared_ptr<View> view() const override { return nullptr; }
  void show() override {
    if (surface_) return;
    const std::vector<WaylandOutput> outputs = display_.outputs();
    if (outputs.empty()) return;
    const WaylandOutput& o = outputs[output_for_frame(outputs, description_.frame)];
    wl_output* output = display_.globals().output_proxy(o.global);
    if (!output) return;
    const Rect logical = logical_rect_of(outputs, description_.frame);
    LayerSurfaceSpec spec;
    spec.layer = 3;
    spec.name_space = "kestrovin-toast";
    spec.covers_output = false;
    // The place is relative to the output: a logical rect at x 1950 on an output whose logical x
    // is 1920 is placed at x 30.
    spec.place = {logical.x - o.logical.x, logical.y - o.logical.y, logical.width, logical.height};
    spec.takes_input = false;
    spec.window = !display_.globals().layer_shell();
    // Each configure redraws, and a close from the compositor is ignored.
    surface_ = std::make_unique<LayerSurface>(display_, output, o, spec, [this] { draw(); }, [] {});
  }
  void hide() override { surface_.reset(); }
  void take_keyboard() override {}
  bool has_keyboard() const override { return false; }
  bool is_visible() const override { return surface_ != nullptr; }
  Rect frame() const override { return description_.frame; }
  // A shown toast moves by getting a new surface at the new frame.
  void set_frame(Rect frame) override {
    description_.frame = frame;
    if (!surface_) return;
    hide();
    show();
  }
  void set_label_text(size_t index, const std::string& text) override {
    drawn_.set_label_text(index, text);
    if (surface_ && surface_->configured()) draw();
  }

 private:
  void draw() {
    SurfaceBuffer* buffer = surface_->free_buffer();
    if (!buffer) return;
    // The buffer is cleared and given the surface's scale, so the widget, resized to the surface's
    // rounded size in points, renders at device resolution.
    QImage image = buffer->image();
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(surface_->scale());
    QWidget* w = drawn_.widget();
    w->resize(int(std::lround(surface_->size().width)), int(std::lround(surface_->size().height)));
    {
      QPainter p(&image);
      w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    surface_->show(buffer, QRect(0, 0, buffer->width, buffer->height), {});
  }

  PanelDescription description_;
  WaylandDisplay& display_;
  QtPanel drawn_;  // never shown: it draws the toast
  std::unique_ptr<LayerSurface> surface_;
};

}  // namespace

WaylandPanelFactory::WaylandPanelFactory(WaylandDisplay& display, WaylandSeat& seat) : display_(display), seat_(seat) {}

WaylandPanelFactory::~WaylandPanelFactory() = default;

std::unique_ptr<Panel> WaylandPanelFactory::make_panel(const PanelDescription& d) {
  const WaylandRegistry& g = display_.globals();
  if (g.layer_shell()) {
    // Overlays without content and roles not listed fall through to Qt's panels, as every panel
    // does when neither shell global is there.
    if (d.role == PanelRole::Overlay && d.content) return std::make_unique<WaylandOverlayPanel>(d, *this);
    if (d.role == PanelRole::Toast) return std::make_unique<WaylandToastPanel>(d, display_, qt_);
    if (d.role == PanelRole::ScrollBorder) return make_wayland_scroll_border(d, display_);
    if (d.role == PanelRole::ScrollControls) return make_wayland_scroll_controls(d, display_, seat_, qt_);
    if (d.role == PanelRole::Pin) return std::make_unique<WaylandPinPanel>(d, display_, seat_);
  } else if (g.wm_base()) {
    // Windows of our own: fullscreen on their outputs, or a toast of its
    // size wherever the compositor puts it.
    if (d.role == PanelRole::Overlay && d.content) return std::make_unique<WaylandOverlayPanel>(d, *this);
    if (d.role == PanelRole::Toast) return std::make_unique<WaylandToastPanel>(d, display_, qt_);
  }
  return qt_.make_panel(d);
}

Size WaylandPanelFactory::label_fitting_size(const std::string& text, double font_size) const {
  return qt_.label_fitting_size(text, font_size);
}

}  // namespace kv
