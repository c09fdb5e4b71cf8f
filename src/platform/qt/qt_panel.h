// Panels as frameless top-level Qt widgets, and views as child widgets that
// hand their input to the program's hooks.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/panel.h"
#include "platform/wheel_notches.h"

namespace kv {

class QtPanel;

class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(QtPanel* owner);
  // None once the panel is gone and the widget only waits to be freed.
  QtPanel* owner() const { return owner_; }
  void detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QtPanel* owner_;
};

class ViewWidget : public QWidget {
 public:
  ViewWidget(QWidget* parent, Panel* panel, std::shared_ptr<ViewHooks> hooks);
  Rect bounds() const { return {0, 0, static_cast<double>(width()), static_cast<double>(height())}; }
  Panel* panel() const { return panel_; }
  // The panel is gone: no further input or drawing reaches the hooks.
  void detach() { panel_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  bool focusNextPrevChild(bool) override { return false; }
  bool event(QEvent*) override;

 private:
  Panel* panel_;
  std::shared_ptr<ViewHooks> hooks_;
  bool left_down_ = false;
  WheelNotches wheel_;
};

// What the program holds of a view; safe to use after the panel is gone.
class ViewHandle : public View {
 public:
  explicit ViewHandle(ViewWidget* w) : widget_(w) {}
  void set_needs_display() override {
    if (widget_) widget_->update();
  }
  Rect bounds() const override { return widget_ ? widget_->bounds() : Rect{}; }
  Panel* window() const override { return widget_ ? widget_->panel() : nullptr; }
  ViewWidget* widget() const { return widget_.data(); }

 private:
  QPointer<ViewWidget> widget_;
};

class QtPanel : public Panel {
 public:
  QtPanel(Rect content_rect, bool key_capable);
  ~QtPanel() override;

  void setLevel(int level) override;
  void setOpaque(bool opaque) override { opaque_ = opaque; }
  void setHasShadow(bool) override {}
  void setHidesOnDeactivate(bool) override {}
  void setAnimationBehavior(int) override {}
  void setAcceptsMouseMovedEvents(bool) override {}
  void setCollectionBehavior(uint64_t) override {}
  void setIgnoresMouseEvents(bool ignores) override;
  void setBackgroundClear() override {}  // panels without an image or label show nothing
  void setBackgroundImage(ImageRef image, double scale) override;
  void setCapsuleLabel(const std::string& text, double font_size, Point label_origin, double corner_radius) override;
  std::shared_ptr<View> addView(std::shared_ptr<ViewHooks> hooks) override;
  void makeFirstResponder(View* view) override;
  void orderFrontRegardless() override;
  void orderOut() override;
  void makeKeyWindow() override;
  bool isKeyWindow() const override;
  bool isVisible() const override;
  Rect frame() const override { return frame_; }

  void paint(QWidget* on);
  QWidget* widget() const { return widget_.get(); }

 private:
  void apply_window_flags();
  void grab_keyboard(int attempts_left);

  std::unique_ptr<PanelWidget> widget_;
  Rect frame_;
  bool key_capable_;
  int level_ = kLevelNormal;
  bool opaque_ = false, ignores_mouse_ = false;
  ImageRef background_;
  QImage background_qimage_;
  std::string label_;
  double font_size_ = 14, radius_ = 0;
  Point label_origin_;
  std::vector<QPointer<ViewWidget>> views_;
  QPointer<ViewWidget> first_responder_;
};

class QtPanelFactory : public PanelFactory {
 public:
  std::unique_ptr<Panel> make_key_panel(Rect content_rect) override;
  std::unique_ptr<Panel> make_plain_panel(Rect content_rect) override;
  Size label_fitting_size(const std::string& text, double font_size) const override;
};

// The program's interface font at `pixel_size` (points equal pixels).
QFont interface_font(double pixel_size, int weight);

}  // namespace kv
