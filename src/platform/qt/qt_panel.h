// Panels as frameless top-level Qt widgets, and views as child widgets that
// hand their input to the program's hooks.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/panel.h"
#include "platform/qt/keyboard_return.h"
#include "platform/qt/panel_stacking.h"
#include "platform/wheel_notches.h"

class QPaintEngine;

namespace kv {

class QtPanel;

class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(QtPanel* owner);
  // None once the panel is gone and the widget only waits to be freed.
  QtPanel* owner() const { return owner_; }
  void detach() { owner_ = nullptr; }

  // The actions of the panel's buttons live with the widget, so that one
  // that drops the panel runs to its end. Returns the button's index.
  size_t add_action(std::function<void()> action, bool is_default);
  // Runs button `index`'s action, unless the panel is gone.
  void run_action(size_t index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;
  // Return and Enter press the default button.
  void keyPressEvent(QKeyEvent*) override;

 private:
  QtPanel* owner_;
  std::vector<std::function<void()>> actions_;
  std::optional<size_t> default_action_;
};

class DirectPainter;

class ViewWidget : public QWidget {
 public:
  ViewWidget(QWidget* parent, Panel* panel, std::shared_ptr<ViewHooks> hooks);
  Rect bounds() const { return {0, 0, static_cast<double>(width()), static_cast<double>(height())}; }
  Panel* panel() const { return panel_; }
  // The panel is gone: no further input or drawing reaches the hooks.
  void detach() { panel_ = nullptr; }
  void close_requested() {
    if (panel_) hooks_->close_requested();
  }
  // From now on the view (a native window of its own) is painted by
  // `painter`, which its panel keeps, and Qt keeps no backing store for it.
  void paint_directly(DirectPainter* painter);
  // The panel and its painter are gone.
  void drop_painter() { direct_ = nullptr; }
  // The program asks for the whole view, or `r` (points), to be drawn again.
  void request_paint();
  void request_paint(const QRect& r);
  QPaintEngine* paintEngine() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  bool focusNextPrevChild(bool) override { return false; }
  // Nothing is drawn differently with the keyboard: no drawing again.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}
  bool event(QEvent*) override;

 private:
  Panel* panel_;
  std::shared_ptr<ViewHooks> hooks_;
  DirectPainter* direct_ = nullptr;
  bool paints_directly_ = false;
  bool left_down_ = false;
  WheelNotches wheel_;
};

// What the program holds of a view; safe to use after the panel is gone.
class ViewHandle : public View {
 public:
  explicit ViewHandle(ViewWidget* w) : widget_(w) {}
  void set_needs_display() override {
    if (widget_) widget_->request_paint();
  }
  void set_needs_display_in_rect(Rect r) override {
    if (widget_) widget_->request_paint(QRectF(r.x, r.y, r.width, r.height).toAlignedRect());
  }
  Rect bounds() const override { return widget_ ? widget_->bounds() : Rect{}; }
  Panel* window() const override { return widget_ ? widget_->panel() : nullptr; }
  ViewWidget* widget() const { return widget_.data(); }

 private:
  QPointer<ViewWidget> widget_;
};

class QtPanelFactory;

class QtPanel : public Panel {
 public:
  QtPanel(const PanelDescription& description, QtPanelFactory& factory);
  ~QtPanel() override;

  std::shared_ptr<View> view() const override { return view_; }
  void show() override;
  void hide() override;
  void take_keyboard() override;
  bool has_keyboard() const override;
  bool is_visible() const override;
  Rect frame() const override { return description_.frame; }
  void set_frame(Rect frame) override;
  void set_label_text(size_t index, const std::string& text) override;

  void paint(QWidget* on);
  // The window was moved or resized, by us or by someone else.
  void window_geometry_changed();
  // Compares the window's place with the frame (see window_geometry_changed).
  void check_place();
  // The window got the keyboard.
  void activated();
  void close_requested() {
    if (view_widget_) view_widget_->close_requested();
  }
  QWidget* widget() const { return widget_.get(); }

 private:
  // Not placed by the window manager: above docks and task bars, and never
  // focused by it.
  bool bypasses_window_manager() const;
  // Placed by the window manager (the others are override-redirect): the
  // panels below the status level that take the keyboard (pins). Those of
  // the status level and above are raised by the program itself, above
  // every pin (panel_stacking.h).
  bool managed_by_window_manager() const;
  // The frame in root pixels, each edge on a device pixel.
  QRect native_frame() const;
  // Puts the window where the frame says.
  void place();
  // The part of `on` the panel shows, in points: its whole area as the X
  // server has it, without the shadow's margin.
  QRectF drawn_area(const QWidget* on) const;
  void follow_move(const QRectF& now);
  void grab_keyboard(int attempts_left);
  QWidget* keyboard_target() const;
  void add_controls();
  // The shadow's margin in device pixels, and the window in root pixels:
  // the frame with that margin around it.
  int native_margin() const;
  QRect native_window() const;
  // The view over the panel, inside the shadow's margin.
  void place_view();
  // Only the panel, not its shadow, takes the pointer.
  void limit_input_to_panel();

  PanelDescription description_;
  QtPanelFactory& factory_;
  std::unique_ptr<PanelWidget> widget_;
  QImage background_image_;  // shares the description's image bytes
  std::unique_ptr<DirectPainter> direct_;  // an overlay painted straight into its window
  QPointer<ViewWidget> view_widget_;
  std::shared_ptr<ViewHandle> view_;
  std::vector<QPointer<QLabel>> labels_;
  bool placed_natively_ = false;  // by the X server, to the device pixel
  // A place of the window that is not the frame's, seen once (see check_place).
  std::optional<QRect> foreign_place_;
  static constexpr int kPlaceSettleMs = 100;
  // How often a place the frame asked for is asked again (see check_place).
  static constexpr int kReasserts = 3;
  int reassert_left_ = kReasserts;
  // Points of clear margin on every side for the panel's own shadow; 0
  // where no compositing manager runs (see panel_edge.h).
  double shadow_margin_ = 0;
};

class QtPanelFactory : public PanelFactory {
 public:
  // Frees the widgets of dropped panels that still wait for the event loop.
  // Every panel goes before its factory.
  ~QtPanelFactory() override;
  std::unique_ptr<Panel> make_panel(const PanelDescription& description) override;
  Size label_fitting_size(const std::string& text, double font_size) const override;

 private:
  friend class QtPanel;
  QtPanel* keyboard_holder_ = nullptr;  // the panel that holds the keyboard now, if any
  PanelStacking stacking_;
  KeyboardReturn keyboard_return_;
};

// The program's interface font at `pixel_size` (points equal pixels).
QFont interface_font(double pixel_size, int weight);

}  // namespace kv
