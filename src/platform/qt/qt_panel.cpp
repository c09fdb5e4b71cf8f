#include "platform/qt/qt_panel.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "platform/qt/key_translation.h"
#include "platform/qt/qt_screens.h"

namespace kv {
namespace {

// The panel that holds the keyboard now, if any.
QtPanel* key_panel = nullptr;

}  // namespace

QFont interface_font(double pixel_size, int weight) {
  QFont f(QStringLiteral("Inter"));
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_size))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

PanelWidget::PanelWidget(QtPanel* owner) : owner_(owner) {}

void PanelWidget::paintEvent(QPaintEvent*) {
  if (owner_) owner_->paint(this);
}

ViewWidget::ViewWidget(QWidget* parent, Panel* panel, std::shared_ptr<ViewHooks> hooks)
    : QWidget(parent), panel_(panel), hooks_(std::move(hooks)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoSystemBackground);
}

void ViewWidget::paintEvent(QPaintEvent*) {
  if (!panel_) return;
  QPainter p(this);
  hooks_->draw(p, bounds());
}

void ViewWidget::mousePressEvent(QMouseEvent* e) {
  if (!panel_) return;
  if (e->button() == Qt::LeftButton) {
    left_down_ = true;
    hooks_->mouse_down(mouse_event_from_qt(*e));
  } else if (e->button() == Qt::RightButton) {
    hooks_->right_mouse_down(mouse_event_from_qt(*e));
  }
}

void ViewWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!panel_) return;
  if (left_down_)
    hooks_->mouse_dragged(mouse_event_from_qt(*e));
  else
    hooks_->mouse_moved(mouse_event_from_qt(*e));
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!panel_) return;
  if (e->button() == Qt::LeftButton && left_down_) {
    left_down_ = false;
    hooks_->mouse_up(mouse_event_from_qt(*e));
  }
}

void ViewWidget::wheelEvent(QWheelEvent* e) {
  if (!panel_) return;
  const int notches = wheel_.add(e->angleDelta().y());
  const ScrollEvent notch = scroll_event_from_qt(*e, notches > 0 ? 1 : -1);
  // One call per whole notch, as long as the panel stays.
  for (int i = 0; i < std::abs(notches) && panel_; ++i) hooks_->scroll_wheel(notch);
}

void ViewWidget::keyPressEvent(QKeyEvent* e) {
  if (!panel_) return;
  KeyEvent k = key_event_from_qt(*e);
  if ((k.modifier_flags & kModifierCommand) && hooks_->perform_key_equivalent(k)) return;
  hooks_->key_down(k);
}

void ViewWidget::enterEvent(QEnterEvent* e) {
  if (panel_) hooks_->cursor_update(mouse_event_from_qt(*e));
}

bool ViewWidget::event(QEvent* e) {
  // Tab and Shift-Tab are keys like any other here, not focus moves.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

QtPanel::QtPanel(Rect content_rect, bool key_capable)
    : widget_(std::make_unique<PanelWidget>(this)), frame_(content_rect), key_capable_(key_capable) {
  widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  widget_->setAttribute(Qt::WA_X11DoNotAcceptFocus, !key_capable);
  apply_window_flags();
}

// Every panel goes here, also from inside one of its own views' event
// handlers, with Qt's event delivery still using the widgets after the
// handler returns: the panel is hidden at once and its widgets (with the
// views' hooks) are freed once control is back in the event loop.
QtPanel::~QtPanel() {
  if (key_panel == this) key_panel = nullptr;
  for (auto& v : views_)
    if (v) v->detach();
  PanelWidget* w = widget_.release();
  w->detach();
  w->releaseKeyboard();
  w->hide();
  w->deleteLater();
}

void QtPanel::apply_window_flags() {
  Qt::WindowFlags f = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
  if (level_ >= kLevelOverlay) {
    // Override-redirect: above docks and task bars, with or without a
    // window manager.
    f |= Qt::Window | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint;
  } else if (!key_capable_) {
    f |= Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
  } else {
    f |= Qt::Tool;
    if (level_ > kLevelNormal) f |= Qt::WindowStaysOnTopHint;
  }
  if (ignores_mouse_) f |= Qt::WindowTransparentForInput;
  const bool was_visible = widget_->isVisible();
  widget_->setWindowFlags(f);
  if (was_visible) widget_->show();
}

void QtPanel::setLevel(int level) {
  level_ = level;
  apply_window_flags();
}

void QtPanel::setIgnoresMouseEvents(bool ignores) {
  ignores_mouse_ = ignores;
  apply_window_flags();
}

void QtPanel::setBackgroundImage(ImageRef image, double scale) {
  background_ = std::move(image);
  background_qimage_ = QImage();
  if (background_ && background_->is_bgra_premultiplied()) {
    // Shares the image's bytes; background_ keeps them alive.
    background_qimage_ = QImage(background_->bytes(), static_cast<int>(background_->width()),
                                static_cast<int>(background_->height()),
                                static_cast<qsizetype>(background_->bytes_per_row()),
                                QImage::Format_ARGB32_Premultiplied);
    background_qimage_.setDevicePixelRatio(scale > 0 ? scale : 1.0);
  }
  widget_->update();
}

void QtPanel::setCapsuleLabel(const std::string& text, double font_size, Point label_origin, double corner_radius) {
  label_ = text;
  font_size_ = font_size;
  label_origin_ = label_origin;
  radius_ = corner_radius;
  // The text is also the window's name, for assistive tools.
  widget_->setWindowTitle(QString::fromStdString(text));
  // Without a compositor a translucent window shows black corners: give the
  // capsule its shape instead.
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, frame_.width, frame_.height), radius_, radius_);
  widget_->setMask(QRegion(path.toFillPolygon().toPolygon()));
  widget_->update();
}

std::shared_ptr<View> QtPanel::addView(std::shared_ptr<ViewHooks> hooks) {
  ViewHooks* h = hooks.get();
  auto* v = new ViewWidget(widget_.get(), this, std::move(hooks));
  v->setGeometry(0, 0, static_cast<int>(std::ceil(frame_.width)), static_cast<int>(std::ceil(frame_.height)));
  views_.push_back(v);
  // The widget belongs to the panel; the handle only refers to it.
  auto handle = std::make_shared<ViewHandle>(v);
  h->set_view(handle.get());
  return handle;
}

void QtPanel::makeFirstResponder(View* view) {
  if (auto* handle = dynamic_cast<ViewHandle*>(view)) first_responder_ = handle->widget();
}

void QtPanel::paint(QWidget* on) {
  QPainter p(on);
  const QRectF r(0, 0, frame_.width, frame_.height);
  if (!background_qimage_.isNull()) {
    p.drawImage(r, background_qimage_);
  } else if (opaque_) {
    p.fillRect(r, Qt::black);
  }
  if (!label_.empty() || radius_ > 0) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 36, 38, 235));
    p.drawRoundedRect(r, radius_, radius_);
    p.setPen(Qt::white);
    QFont f = interface_font(font_size_, QFont::DemiBold);
    p.setFont(f);
    QFontMetricsF m(f);
    const double top = frame_.height - label_origin_.y - m.height();
    p.drawText(QPointF(label_origin_.x, top + m.ascent()), QString::fromStdString(label_));
  }
}

void QtPanel::orderFrontRegardless() {
  const QRectF g = qt_rect_from_screen(frame_);
  widget_->setGeometry(g.toAlignedRect());
  for (auto& v : views_)
    if (v) v->setGeometry(0, 0, widget_->width(), widget_->height());
  widget_->show();
  widget_->raise();
}

void QtPanel::orderOut() {
  if (key_panel == this) key_panel = nullptr;
  widget_->releaseKeyboard();
  widget_->hide();
}

void QtPanel::makeKeyWindow() {
  if (!key_capable_ || !widget_->isVisible()) return;
  key_panel = this;
  QWidget* target = first_responder_ ? static_cast<QWidget*>(first_responder_.data()) : widget_.get();
  target->setFocus(Qt::OtherFocusReason);
  if (level_ >= kLevelOverlay) {
    // The window manager gives override-redirect windows no focus: take the
    // keyboard ourselves. Another client may still hold it for a moment
    // (a closing menu), so try again for a while.
    grab_keyboard(40);
  } else {
    widget_->activateWindow();
  }
}

void QtPanel::grab_keyboard(int attempts_left) {
  if (key_panel != this || !widget_->isVisible()) return;
  QWidget* target = first_responder_ ? static_cast<QWidget*>(first_responder_.data()) : widget_.get();
  // The X grab first, one round trip per try; Qt's own keyboard grabber
  // (which key events it routes to) only once the X grab holds.
  QWindow* w = widget_->windowHandle();
  if (w && w->setKeyboardGrabEnabled(true)) {
    target->grabKeyboard();
    return;
  }
  if (attempts_left > 0) {
    // Runs only while the widget lives; a widget waiting to be freed has no
    // owner.
    PanelWidget* w = widget_.get();
    QTimer::singleShot(25, w, [w, attempts_left] {
      if (w->owner()) w->owner()->grab_keyboard(attempts_left - 1);
    });
  }
}

bool QtPanel::isKeyWindow() const { return key_panel == this; }

bool QtPanel::isVisible() const { return widget_->isVisible(); }

std::unique_ptr<Panel> QtPanelFactory::make_key_panel(Rect content_rect) {
  return std::make_unique<QtPanel>(content_rect, true);
}

std::unique_ptr<Panel> QtPanelFactory::make_plain_panel(Rect content_rect) {
  return std::make_unique<QtPanel>(content_rect, false);
}

Size QtPanelFactory::label_fitting_size(const std::string& text, double font_size) const {
  QFontMetricsF m(interface_font(font_size, QFont::DemiBold));
  // A label keeps a couple of points of its own padding around the text.
  return {std::ceil(m.horizontalAdvance(QString::fromStdString(text))) + 4, std::ceil(m.height())};
}

}  // namespace kv
