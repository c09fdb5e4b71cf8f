#include "platform/wayland/wayland_scroll_panels.h"

#include <linux/input-event-codes.h>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/qt_panel.h"
#include "platform/wayland/layer_placement.h"
#include "platform/wayland/layer_surface.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_seat.h"

namespace kv {
namespace {

// A panel of its own size on the overlay layer of the output it belongs on
// (output_for_frame): its surface, configured or not, and where
// its frame lies within it.
class LayerPanel {
 public:
  LayerPanel(WaylandDisplay& display, Rect frame) : display_(display), frame_(frame) {}

  // Makes the surface; `configured` runs once it may be drawn.
  bool make(const char* name_space, bool takes_input, bool takes_keyboard, std::function<void()> configured) {
    const std::vector<WaylandOutput> outputs = display_.outputs();
    if (outputs.empty()) return false;
    const WaylandOutput& o = outputs[output_for_frame(outputs, frame_)];
    wl_output* output = display_.globals().output_proxy(o.global);
    if (!output) return false;
    const Rect logical = logical_rect_of(outputs, frame_);
    const std::optional<LayerPlacement> placed = layer_placement(
        {logical.x - o.logical.x, logical.y - o.logical.y, logical.width, logical.height}, {o.logical.width, o.logical.height});
    if (!placed) return false;
    offset_ = placed->offset;
    LayerSurfaceSpec spec;
    spec.layer = 3;  // overlay: above pins and every window
    spec.name_space = name_space;
    spec.covers_output = false;
    spec.place = placed->surface;
    spec.takes_input = takes_input;
    spec.takes_keyboard = takes_keyboard;
    surface_ = std::make_unique<LayerSurface>(display_, output, o, spec, std::move(configured), [] {});
    return true;
  }
  void drop() { surface_.reset(); }

  LayerSurface* surface() const { return surface_.get(); }
  Rect frame() const { return frame_; }
  void set_frame(Rect frame) { frame_ = frame; }
  // The frame's top-left corner in the surface, in points.
  Point offset() const { return offset_; }

  // A painter over a free buffer, cleared, in points with the frame's
  // top-left corner at the origin; shown when `show` is called. None while
  // the compositor holds every buffer.
  SurfaceBuffer* begin(QImage& image) {
    if (!surface_ || !surface_->configured()) return nullptr;
    SurfaceBuffer* buffer = surface_->free_buffer();
    if (!buffer) return nullptr;
    image = buffer->image();
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(surface_->scale());
    return buffer;
  }

 private:
  WaylandDisplay& display_;
  Rect frame_;
  Point offset_;
  std::unique_ptr<LayerSurface> surface_;
};

// The red line around a scrolling capture's area: only the line is drawn,
// and no input is taken anywhere.
class WaylandScrollBorder : public Panel {
 public:
  WaylandScrollBorder(const PanelDescription& d, WaylandDisplay& display)
      : layer_(display, d.frame) {
    if (auto* outline = std::get_if<OutlineBackground>(&d.background)) outline_ = *outline;
  }
  ~WaylandScrollBorder() override { hide(); }

  std::shared_ptr<View> view() const override { return nullptr; }
  void show() override {
    if (!layer_.surface()) layer_.make("kestrovin-scroll-border", false, false, [this] { draw(); });
  }
  void hide() override { layer_.drop(); }
  void take_keyboard() override {}
  bool has_keyboard() const override { return false; }
  bool is_visible() const override { return layer_.surface() != nullptr; }
  Rect frame() const override { return layer_.frame(); }
  void set_frame(Rect frame) override {
    layer_.set_frame(frame);
    if (!layer_.surface()) return;
    hide();
    show();
  }

 private:
  void draw() {
    QImage image;
    SurfaceBuffer* buffer = layer_.begin(image);
    if (!buffer) return;
    {
      // The line inside the frame's edge with rounded corners, as the
      // window shaped to it shows it on X11.
      const Rect f = layer_.frame();
      const double lw = std::max(outline_.line_width, 1.0), r = std::max(outline_.corner_radius, 0.0);
      QPainterPath ring;
      ring.setFillRule(Qt::OddEvenFill);
      const QPointF at(layer_.offset().x, layer_.offset().y);
      ring.addRoundedRect(QRectF(at, QSizeF(f.width, f.height)), r, r);
      if (f.width > 2 * lw && f.height > 2 * lw)
        ring.addRoundedRect(QRectF(at + QPointF(lw, lw), QSizeF(f.width - 2 * lw, f.height - 2 * lw)),
                            std::max(r - lw, 0.0), std::max(r - lw, 0.0));
      QPainter p(&image);
      p.fillPath(ring, QColor::fromRgb(outline_.rgb));
    }
    layer_.surface()->show(buffer, QRect(0, 0, buffer->width, buffer->height), {});
  }

  LayerPanel layer_;
  OutlineBackground outline_;
};

// The control panel: drawn by the Qt panel of its description (never shown
// itself), its buttons pressed with the pointer, the default one also with
// Return or Enter while the panel has the keyboard.
class WaylandScrollControls : public Panel, public SeatInput {
 public:
  WaylandScrollControls(const PanelDescription& d, WaylandDisplay& display, WaylandSeat& seat, QtPanelFactory& qt)
      : layer_(display, d.frame), seat_(seat), keyboard_(d.keyboard), drawn_(d, qt) {
    for (const PanelButton& b : d.buttons) {
      button_frames_.push_back(b.frame);
      if (b.is_default) default_button_ = button_frames_.size() - 1;
    }
    buttons_ = drawn_.widget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  }
  ~WaylandScrollControls() override {
    *alive_ = false;
    hide();
  }

  std::shared_ptr<View> view() const override { return nullptr; }
  void show() override {
    if (layer_.surface()) return;
    std::weak_ptr<bool> alive = alive_;
    if (!layer_.make("kestrovin-scroll-controls", true, wants_keyboard_, [this, alive] {
          if (!alive.expired()) draw();
        }))
      return;
    seat_.attach(layer_.surface()->surface(), this);
  }
  void hide() override {
    if (!layer_.surface()) return;
    seat_.forget(layer_.surface()->surface());
    layer_.drop();
    wants_keyboard_ = has_keyboard_ = false;
  }
  void take_keyboard() override {
    if (keyboard_ == PanelKeyboard::Never || !layer_.surface()) return;
    wants_keyboard_ = true;
    layer_.surface()->set_takes_keyboard(true);
  }
  bool has_keyboard() const override { return has_keyboard_; }
  bool is_visible() const override { return layer_.surface() != nullptr; }
  Rect frame() const override { return layer_.frame(); }
  void set_frame(Rect frame) override {
    layer_.set_frame(frame);
    if (!layer_.surface()) return;
    const bool keyboard = wants_keyboard_;
    hide();
    wants_keyboard_ = keyboard;
    show();
  }
  void set_label_text(size_t index, const std::string& text) override {
    drawn_.set_label_text(index, text);
    draw();
  }

  void pointer_entered(Point) override { seat_.set_cursor(CursorKind::Arrow); }
  void pointer_button(uint32_t button, bool pressed, Point p) override {
    if (button != BTN_LEFT) return;
    const std::optional<size_t> under = button_at(p);
    if (pressed) {
      pressed_ = under;
      show_pressed(under);
      return;
    }
    const std::optional<size_t> was = pressed_;
    pressed_.reset();
    show_pressed(std::nullopt);
    if (was && was == under) press(*was);
  }
  void pointer_left() override {
    pressed_.reset();
    show_pressed(std::nullopt);
  }
  void keyboard_entered() override { has_keyboard_ = true; }
  void keyboard_left() override { has_keyboard_ = false; }
  void key_pressed(const KeyEvent& k) override {
    if ((k.key_code == kKeyReturn || k.key_code == kKeyKeypadEnter) && default_button_) press(*default_button_);
  }

 private:
  // The button at `p` (points in the surface), if any.
  std::optional<size_t> button_at(Point p) const {
    const Point in{p.x - layer_.offset().x, p.y - layer_.offset().y};
    for (size_t i = 0; i < button_frames_.size(); ++i)
      if (button_frames_[i].contains(in)) return i;
    return std::nullopt;
  }
  void show_pressed(std::optional<size_t> index) {
    for (size_t i = 0; i < size_t(buttons_.size()); ++i)
      if (buttons_[qsizetype(i)]) buttons_[qsizetype(i)]->setDown(index == i);
    draw();
  }
  // Runs the button's action once the seat's handler has returned: it may
  // drop this panel. The action lives with the Qt panel's widget.
  void press(size_t index) {
    QPointer<PanelWidget> widget(static_cast<PanelWidget*>(drawn_.widget()));
    QTimer::singleShot(0, widget, [widget, index] {
      if (widget) widget->run_action(index);
    });
  }

  // What the Qt panel draws, into a free buffer; again once the compositor
  // has shown the last frame when that is still on its way.
  void draw() {
    LayerSurface* surface = layer_.surface();
    if (!surface || !surface->configured()) return;
    if (surface->waiting_for_frame()) {
      redraw_ = true;
      return;
    }
    QImage image;
    SurfaceBuffer* buffer = layer_.begin(image);
    if (!buffer) {
      redraw_ = true;
      std::weak_ptr<bool> alive = alive_;
      QTimer::singleShot(16, [this, alive] {
        if (!alive.expired() && redraw_) draw();
      });
      return;
    }
    redraw_ = false;
    QWidget* w = drawn_.widget();
    const Rect f = layer_.frame();
    w->resize(int(std::lround(f.width)), int(std::lround(f.height)));
    {
      QPainter p(&image);
      p.translate(layer_.offset().x, layer_.offset().y);
      w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    std::weak_ptr<bool> alive = alive_;
    surface->show(buffer, QRect(0, 0, buffer->width, buffer->height), [this, alive] {
      if (!alive.expired() && redraw_) draw();
    });
  }

  LayerPanel layer_;
  WaylandSeat& seat_;
  PanelKeyboard keyboard_;
  QtPanel drawn_;  // never shown: it draws the panel and holds the buttons' actions
  std::vector<Rect> button_frames_;
  std::optional<size_t> default_button_;
  QList<QPushButton*> buttons_;
  std::optional<size_t> pressed_;
  bool wants_keyboard_ = false;
  bool has_keyboard_ = false;
  bool redraw_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<Panel> make_wayland_scroll_border(const PanelDescription& d, WaylandDisplay& display) {
  return std::make_unique<WaylandScrollBorder>(d, display);
}

std::unique_ptr<Panel> make_wayland_scroll_controls(const PanelDescription& d, WaylandDisplay& display,
                                                    WaylandSeat& seat, QtPanelFactory& qt) {
  return std::make_unique<WaylandScrollControls>(d, display, seat, qt);
}

}  // namespace kv
