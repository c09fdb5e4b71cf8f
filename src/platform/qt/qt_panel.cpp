#include "platform/qt/qt_panel.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <variant>

#include <xcb/xcb.h>

#include "platform/qt/direct_painter.h"
#include "platform/qt/key_translation.h"
#include "platform/qt/native_pixels.h"
#include "platform/qt/native_window_geometry.h"
#include "platform/qt/panel_edge.h"
#include "platform/qt/precise_pointer.h"
#include "platform/qt/qt_image_fill.h"
#include "platform/qt/qt_screens.h"
#include "platform/x11/compositing.h"
#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/x11_monitors.h"

namespace kv {
namespace {

QString role_name(PanelRole role) {
  switch (role) {
    case PanelRole::Overlay: return QStringLiteral("overlay");
    case PanelRole::Toast: return QStringLiteral("toast");
    case PanelRole::Pin: return QStringLiteral("pin");
    case PanelRole::ScrollBorder: return QStringLiteral("scroll-border");
    case PanelRole::ScrollControls: return QStringLiteral("scroll-controls");
  }
  return {};
}

// Asks the window manager to show the mapped `window` on every workspace.
void show_on_every_workspace(QWidget* window) {
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return;
  static constexpr char kName[] = "_NET_WM_DESKTOP";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (!atom) return;
  const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = w;
  m.type = atom->atom;
  m.data.data32[0] = 0xFFFFFFFF;  // every workspace
  m.data.data32[1] = 1;           // asked by an application
  free(atom);
  xcb_send_event(c, 0, default_root_window(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&m));
  xcb_flush(c);
}

xcb_atom_t intern_atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

// Asks for no task-bar or pager entry for `window`, made now and not yet
// mapped; Qt adds its own states to these when it maps the window.
void keep_off_task_bar(QWidget* window) {
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return;
  const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t states[] = {intern_atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), intern_atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern_atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
}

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

void PanelWidget::moveEvent(QMoveEvent*) {
  if (owner_) owner_->window_geometry_changed();
}

void PanelWidget::resizeEvent(QResizeEvent*) {
  if (owner_) owner_->window_geometry_changed();
}

void PanelWidget::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && owner_) owner_->activated();
  QWidget::changeEvent(e);
}

// Only the program closes its panels: the view is told, the window stays.
void PanelWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (owner_) owner_->close_requested();
}

size_t PanelWidget::add_action(std::function<void()> action, bool is_default) {
  actions_.push_back(std::move(action));
  if (is_default && !default_action_) default_action_ = actions_.size() - 1;
  return actions_.size() - 1;
}

void PanelWidget::run_action(size_t index) {
  if (!owner_ || index >= actions_.size() || !actions_[index]) return;
  // A copy runs: the action may drop the panel, and this widget only goes
  // once control is back in the event loop.
  std::function<void()> action = actions_[index];
  action();
}

void PanelWidget::keyPressEvent(QKeyEvent* e) {
  if (owner_ && default_action_ && !e->isAutoRepeat() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    run_action(*default_action_);
    return;
  }
  QWidget::keyPressEvent(e);
}

ViewWidget::ViewWidget(QWidget* parent, Panel* panel, std::shared_ptr<ViewHooks> hooks)
    : QWidget(parent), panel_(panel), hooks_(std::move(hooks)) {
  // The pointer to the device pixel, not rounded to whole points.
  keep_precise_pointer_events();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoSystemBackground);
}

void ViewWidget::paint_directly(DirectPainter* painter) {
  direct_ = painter;
  paints_directly_ = true;
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewWidget::request_paint() { request_paint(rect()); }

void ViewWidget::request_paint(const QRect& r) {
  if (direct_) direct_->need(r);
  update(r);
}

QPaintEngine* ViewWidget::paintEngine() const { return paints_directly_ ? nullptr : QWidget::paintEngine(); }

void ViewWidget::paintEvent(QPaintEvent* e) {
  if (!panel_) return;
  if (paints_directly_) {
    if (direct_) direct_->paint(this, e->region(), *hooks_);
    return;
  }
  QPainter p(this);
  hooks_->begin_frame();
  hooks_->draw(p, bounds());
}

void ViewWidget::mousePressEvent(QMouseEvent* e) {
  if (!panel_) return;
  if (e->button() == Qt::LeftButton) {
    left_down_ = true;
    hooks_->mouse_down(mouse_event_from_qt(*e, *this));
  } else if (e->button() == Qt::RightButton) {
    hooks_->right_mouse_down(mouse_event_from_qt(*e, *this));
  }
}

void ViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!panel_) return;
  MouseEvent m = mouse_event_from_qt(*e, *this);
  m.click_count = 2;
  if (e->button() == Qt::LeftButton) {
    left_down_ = true;
    hooks_->mouse_down(m);
  } else if (e->button() == Qt::RightButton) {
    hooks_->right_mouse_down(m);
  }
}

void ViewWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!panel_) return;
  if (left_down_)
    hooks_->mouse_dragged(mouse_event_from_qt(*e, *this));
  else
    hooks_->mouse_moved(mouse_event_from_qt(*e, *this));
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!panel_) return;
  if (e->button() == Qt::LeftButton && left_down_) {
    left_down_ = false;
    hooks_->mouse_up(mouse_event_from_qt(*e, *this));
  }
}

void ViewWidget::wheelEvent(QWheelEvent* e) {
  if (!panel_) return;
  if (!hooks_->wants_whole_notches()) {
    // Every step as it comes: pixels from touchpads, notches (or parts of
    // one) from wheels.
    const bool precise = !e->pixelDelta().isNull();
    const double dy = precise ? e->pixelDelta().y() : e->angleDelta().y() / double(WheelNotches::kEighthsPerNotch);
    ScrollEvent s = scroll_event_from_qt(*e, dy, *this);
    s.has_precise_scrolling_deltas = precise;
    hooks_->scroll_wheel(s);
    return;
  }
  const int notches = wheel_.add(e->angleDelta().y());
  const ScrollEvent notch = scroll_event_from_qt(*e, notches > 0 ? 1 : -1, *this);
  // One call per whole notch, as long as the panel stays.
  for (int i = 0; i < std::abs(notches) && panel_; ++i) hooks_->scroll_wheel(notch);
}

void ViewWidget::keyPressEvent(QKeyEvent* e) {
  if (!panel_ || is_modifier_key(*e)) return;
  KeyEvent k = key_event_from_qt(*e);
  if ((k.modifier_flags & kModifierCommand) && hooks_->perform_key_equivalent(k)) return;
  hooks_->key_down(k);
}

void ViewWidget::enterEvent(QEnterEvent* e) {
  if (panel_) hooks_->cursor_update(mouse_event_from_qt(*e, *this));
}

bool ViewWidget::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() != Qt::ZoomNativeGesture) return QWidget::event(e);
    if (panel_) {
      const MouseEvent at = mouse_event_from_qt(*g, *this);
      hooks_->magnify({at.location, g->value(), at.modifier_flags});
    }
    return true;
  }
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

QtPanel::QtPanel(const PanelDescription& description, QtPanelFactory& factory)
    : description_(description), factory_(factory), widget_(std::make_unique<PanelWidget>(this)) {
  const PanelDescription& d = description_;
  Qt::WindowFlags f = Qt::FramelessWindowHint;
  if (!d.shadow) f |= Qt::NoDropShadowWindowHint;
  if (bypasses_window_manager()) {
    // Override-redirect: above docks and task bars, with or without a
    // window manager.
    f |= Qt::Window | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint;
  } else if (!managed_by_window_manager()) {
    f |= Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
  } else {
    // An ordinary window kept off the task bar when shown: as a utility
    // window Qt would make it transient for an unseen window at the screen's
    // origin, where the window manager places it for a moment, and Qt may
    // keep that place at another screen's scale.
    f |= Qt::Window;
    if (d.level > kLevelNormal) f |= Qt::WindowStaysOnTopHint;
    if (d.keyboard == PanelKeyboard::OnlyIfNeeded) f |= Qt::WindowDoesNotAcceptFocus;
  }
  if (d.passes_input_through) f |= Qt::WindowTransparentForInput;
  widget_->setWindowFlags(f);
  widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  widget_->setAttribute(Qt::WA_X11DoNotAcceptFocus, d.keyboard != PanelKeyboard::WhenTaken);
  widget_->setWindowRole(role_name(d.role));
  // A pin's soft shadow needs a compositing manager to blend it with what
  // lies beneath; without one the pin shows a hairline instead.
  if (d.shadow && std::holds_alternative<ImageBackground>(d.background) &&
      compositing_manager_running(qt_x11_connection())) {
    shadow_margin_ = kShadowMargin;
    widget_->setAttribute(Qt::WA_TranslucentBackground);
  }

  if (std::holds_alternative<ClearBackground>(d.background)) {
    widget_->setAttribute(Qt::WA_TranslucentBackground);
  } else if (auto* image = std::get_if<ImageBackground>(&d.background)) {
    if (image->image && image->image->is_bgra_premultiplied()) {
      // Shares the image's bytes; the description keeps them alive. It is
      // always drawn into the panel's whole area, so its own ratio plays no
      // part (and setting one would copy the read-only bytes).
      const Image& i = *image->image;
      background_image_ = QImage(i.bytes(), static_cast<int>(i.width()), static_cast<int>(i.height()),
                                 static_cast<qsizetype>(i.bytes_per_row()), QImage::Format_ARGB32_Premultiplied);
    }
  } else if (auto* capsule = std::get_if<CapsuleBackground>(&d.background)) {
    // The text is also the window's name, for assistive tools.
    widget_->setWindowTitle(QString::fromStdString(capsule->text));
    // Without a compositor a translucent window shows black corners: give
    // the capsule its shape instead.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, d.frame.width, d.frame.height), capsule->corner_radius, capsule->corner_radius);
    widget_->setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else if (auto* outline = std::get_if<OutlineBackground>(&d.background)) {
    // The window is the line alone: clicks, and everything the eye sees
    // within it, are the screen beneath.
    const double lw = std::max(outline->line_width, 1.0), r = std::max(outline->corner_radius, 0.0);
    QPainterPath outer, inner;
    outer.addRoundedRect(QRectF(0, 0, d.frame.width, d.frame.height), r, r);
    inner.addRoundedRect(QRectF(lw, lw, d.frame.width - 2 * lw, d.frame.height - 2 * lw), std::max(r - lw, 0.0),
                         std::max(r - lw, 0.0));
    QRegion ring = QRegion(outer.toFillPolygon().toPolygon());
    if (d.frame.width > 2 * lw && d.frame.height > 2 * lw) ring -= QRegion(inner.toFillPolygon().toPolygon());
    widget_->setMask(ring);
  }

  if (d.content) {
    ViewHooks* hooks = d.content.get();
    view_widget_ = new ViewWidget(widget_.get(), this, d.content);
    if (DirectPainter::suits(d, background_image_)) {
      // The view covers the panel, which then paints nothing itself.
      direct_ = std::make_unique<DirectPainter>(background_image_);
      widget_->setAttribute(Qt::WA_NoSystemBackground);
      widget_->setAttribute(Qt::WA_OpaquePaintEvent);
      view_widget_->paint_directly(direct_.get());
    }
    view_widget_->setGeometry(static_cast<int>(shadow_margin_), static_cast<int>(shadow_margin_),
                              static_cast<int>(std::ceil(d.frame.width)), static_cast<int>(std::ceil(d.frame.height)));
    view_ = std::make_shared<ViewHandle>(view_widget_.data());
    hooks->set_view(view_.get());
  }
  add_controls();
  // The widgets keep what they need; the description holds no program
  // object longer than the panel.
  description_.content.reset();
  description_.buttons.clear();
}

void QtPanel::add_controls() {
  for (const PanelLabel& l : description_.labels) {
    auto* label = new QLabel(QString::fromStdString(l.text), widget_.get());
    label->setFont(interface_font(l.font_size, QFont::Normal));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setGeometry(QRectF(l.frame.x, l.frame.y, l.frame.width, l.frame.height).toAlignedRect());
    labels_.emplace_back(label);
  }
  // The first label also names the window, for assistive tools.
  if (!description_.labels.empty()) widget_->setWindowTitle(QString::fromStdString(description_.labels.front().text));
  for (PanelButton& b : description_.buttons) {
    auto* button = new QPushButton(QString::fromStdString(b.title), widget_.get());
    button->setFont(interface_font(13, QFont::Normal));
    button->setGeometry(QRectF(b.frame.x, b.frame.y, b.frame.width, b.frame.height).toAlignedRect());
    // Buttons take no focus: the keys go to the panel, where Return
    // presses the default one.
    button->setFocusPolicy(Qt::NoFocus);
    PanelWidget* pw = widget_.get();
    const size_t index = pw->add_action(std::move(b.action), b.is_default);
    QObject::connect(button, &QPushButton::clicked, pw, [pw, index] { pw->run_action(index); });
  }
}

void QtPanel::set_label_text(size_t index, const std::string& text) {
  if (index >= labels_.size() || !labels_[index]) return;
  const QString t = QString::fromStdString(text);
  if (labels_[index]->text() == t) return;
  labels_[index]->setText(t);
  if (index == 0) widget_->setWindowTitle(t);
}

// Every panel goes here, also from inside its own view's event handlers,
// with Qt's event delivery still using the widgets after the handler
// returns: the panel is hidden at once and its widgets (with the view's
// hooks) are freed once control is back in the event loop.
QtPanel::~QtPanel() {
  if (factory_.keyboard_holder_ == this) factory_.keyboard_holder_ = nullptr;
  // Before the widgets go quiet: until they are freed (not while a modal
  // dialog runs its own loop) a grab they kept would take every key.
  keyboard_target()->releaseKeyboard();
  if (view_widget_) {
    view_widget_->detach();
    view_widget_->drop_painter();
  }
  factory_.stacking_.hidden(widget_.get());
  if (managed_by_window_manager()) factory_.keyboard_return_.closing(widget_.get());
  PanelWidget* w = widget_.release();
  w->detach();
  w->hide();
  w->deleteLater();
}

bool QtPanel::bypasses_window_manager() const { return description_.level >= kLevelOverlay; }

bool QtPanel::managed_by_window_manager() const {
  return description_.level < kLevelStatus && description_.keyboard != PanelKeyboard::Never;
}

QWidget* QtPanel::keyboard_target() const {
  return view_widget_ ? static_cast<QWidget*>(view_widget_.data()) : widget_.get();
}

void QtPanel::paint(QWidget* on) {
  if (direct_) return;  // the view paints it all
  QPainter p(on);
  const double width = description_.frame.width, height = description_.frame.height;
  const QRectF r(0, 0, width, height);
  // The panel itself, inside the shadow's margin.
  const QRectF area = drawn_area(on);
  if (shadow_margin_ > 0) {
    const double m = native_margin() / on->devicePixelRatioF();
    draw_panel_shadow(p, QSizeF(area.right() + m, area.bottom() + m), area);
  }
  if (std::holds_alternative<ImageBackground>(description_.background)) {
    if (background_image_.isNull())
      p.fillRect(area, Qt::black);
    else
      draw_image_filling(p, area, background_image_);
  } else if (auto* outline = std::get_if<OutlineBackground>(&description_.background)) {
    // The window's shape is the line.
    p.fillRect(r, QColor::fromRgb(outline->rgb));
  } else if (auto* capsule = std::get_if<CapsuleBackground>(&description_.background)) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 36, 38, 235));
    p.drawRoundedRect(r, capsule->corner_radius, capsule->corner_radius);
    p.setPen(Qt::white);
    QFont f = interface_font(capsule->font_size, QFont::DemiBold);
    p.setFont(f);
    QFontMetricsF m(f);
    const double top = height - capsule->text_origin.y - m.height();
    p.drawText(QPointF(capsule->text_origin.x, top + m.ascent()), QString::fromStdString(capsule->text));
  }
  const PanelBorder& b = description_.border;
  if (b.width > 0) draw_border(p, area, b.width, QColor::fromRgbF(b.white, b.white, b.white, b.alpha));
  if (description_.shadow && shadow_margin_ == 0) draw_edge_hairline(p, area, std::max(b.width, 0.0));
}

QRect QtPanel::native_frame() const { return native_rect_from_qt(qt_rect_from_screen(description_.frame)); }

int QtPanel::native_margin() const {
  return static_cast<int>(std::lround(shadow_margin_ * widget_->devicePixelRatioF()));
}

QRect QtPanel::native_window() const {
  const int m = native_margin();
  return native_frame().adjusted(-m, -m, m, m);
}

void QtPanel::place() {
  const QRect native = native_window();
  // A window on screen is moved by the X server alone, to the device pixel;
  // Qt follows from the server's report.
  if (widget_->isVisible() && set_native_window_geometry(*widget_, native)) {
    limit_input_to_panel();
    return;
  }
  // Qt's whole points, covering the frame; then the X server places the
  // window exactly (at scale 2 Qt could only reach even device pixels).
  widget_->setGeometry(qt_rect_from_native(native).toAlignedRect());
  place_view();
  if (widget_->testAttribute(Qt::WA_WState_Created)) placed_natively_ = set_native_window_geometry(*widget_, native);
  limit_input_to_panel();
}

void QtPanel::show() {
  reassert_left_ = kReasserts;
  // Made on the screen it shows on: Qt sizes a window by the scale of the
  // screen it has in mind, and one that changes screens after it was
  // mapped is placed again in Qt's whole points.
  if (QScreen* screen = screen_of_qt_rect(qt_rect_from_screen(description_.frame)); screen && !widget_->isVisible())
    widget_->setScreen(screen);
  place();
  if (managed_by_window_manager() && !widget_->testAttribute(Qt::WA_WState_Created)) keep_off_task_bar(widget_.get());
  // The window is made now, so that it is in its place before it is mapped.
  widget_->winId();
  placed_natively_ = set_native_window_geometry(*widget_, native_window());
  widget_->show();
  // Qt tells the window manager its own whole points as it maps the window,
  // and sizes in steps of the scale: the window manager is asked again.
  if (placed_natively_ && managed_by_window_manager()) {
    allow_any_pixel_size(*widget_);
    set_native_window_geometry(*widget_, native_window());
  }
  limit_input_to_panel();
  widget_->raise();
  factory_.stacking_.shown(widget_.get(), description_.level, !managed_by_window_manager());
  // Windows the window manager never sees are on every workspace already.
  if (description_.on_every_workspace && managed_by_window_manager()) show_on_every_workspace(widget_.get());
}

void QtPanel::set_frame(Rect frame) {
  description_.frame = frame;
  foreign_place_.reset();
  reassert_left_ = kReasserts;
  place();
  widget_->update();
}

QRectF QtPanel::drawn_area(const QWidget* on) const {
  if (!placed_natively_) {
    const double m = shadow_margin_;
    return QRectF(on->rect()).adjusted(m, m, -m, -m);
  }
  // The frame as the X server has it, which may end on a half point.
  const QRect native = native_frame();
  const double ratio = on->devicePixelRatioF();
  const double m = native_margin() / ratio;
  return {m, m, native.width() / ratio, native.height() / ratio};
}

void QtPanel::window_geometry_changed() {
  place_view();
  limit_input_to_panel();
  if (widget_->isVisible()) check_place();
}

// Moved by someone else (the window manager, the user through it): the
// frame is where the window is now. A window where it was put keeps its
// frame, fractions of a point included. Only moves count.
void QtPanel::check_place() {
  const std::optional<QRect> now = native_window_geometry(*widget_);
  if (!now) {
    // Qt's idea of the window, in whole points (no X display), without the
    // shadow's margin.
    const int m = static_cast<int>(shadow_margin_);
    const QRect actual = widget_->geometry().adjusted(m, m, -m, -m);
    const QRect asked = qt_rect_from_native(native_frame()).toAlignedRect();
    if (actual.size() == asked.size() && actual.topLeft() != asked.topLeft()) follow_move(QRectF(actual));
    return;
  }
  const QRect asked = native_window();
  if (*now == asked) {
    foreign_place_.reset();
    return;
  }
  if (now->size() != asked.size()) {
    // Nobody else resizes these windows: Qt put back its own whole points,
    // or its steps of the scale, as it settled the window on its screen.
    // Asked again, a few times.
    if (reassert_left_ > 0) {
      --reassert_left_;
      if (managed_by_window_manager()) allow_any_pixel_size(*widget_);
      set_native_window_geometry(*widget_, asked);
    }
    return;
  }
  // Places the program asked for earlier may still come through the window
  // manager after it was asked for the next: another place counts once it
  // stays.
  if (foreign_place_ == now) {
    foreign_place_.reset();
    const int m = native_margin();
    follow_move(qt_rect_from_native(now->adjusted(m, m, -m, -m)));
    return;
  }
  foreign_place_ = now;
  PanelWidget* pw = widget_.get();
  QTimer::singleShot(kPlaceSettleMs, pw, [pw] {
    if (pw->owner() && pw->isVisible()) pw->owner()->check_place();
  });
}

void QtPanel::follow_move(const QRectF& now) {
  const Rect moved = screen_rect_from_qt(now);
  description_.frame.x = moved.x;
  description_.frame.y = moved.y;
}

void QtPanel::place_view() {
  if (!view_widget_) return;
  const int m = static_cast<int>(shadow_margin_);
  const QRect inside = QRect(QPoint(0, 0), widget_->size()).adjusted(m, m, -m, -m);
  if (view_widget_->geometry() != inside) view_widget_->setGeometry(inside);
}

void QtPanel::limit_input_to_panel() {
  // Clicks on the shadow reach what lies beneath, as if it were not there.
  if (shadow_margin_ <= 0 || !widget_->testAttribute(Qt::WA_WState_Created)) return;
  const int m = native_margin();
  const QRect panel = native_frame();
  set_window_input_area(qt_x11_connection(), static_cast<xcb_window_t>(widget_->winId()), m, m, panel.width(),
                        panel.height());
}

void QtPanel::hide() {
  if (factory_.keyboard_holder_ == this) factory_.keyboard_holder_ = nullptr;
  // The grab is held by the widget that took it, the view when there is
  // one; Qt would keep handing it every key of the program.
  keyboard_target()->releaseKeyboard();
  if (managed_by_window_manager()) factory_.keyboard_return_.closing(widget_.get());
  widget_->hide();
  factory_.stacking_.hidden(widget_.get());
}

void QtPanel::activated() {
  if (managed_by_window_manager()) factory_.keyboard_return_.got(widget_.get());
}

void QtPanel::take_keyboard() {
  if (description_.keyboard == PanelKeyboard::Never || !widget_->isVisible()) return;
  factory_.keyboard_holder_ = this;
  keyboard_target()->setFocus(Qt::OtherFocusReason);
  if (bypasses_window_manager() || description_.keyboard == PanelKeyboard::OnlyIfNeeded) {
    // The window manager gives this window no focus: take the keyboard
    // ourselves. Another client may still hold it for a moment (a closing
    // menu), so try again for a while.
    grab_keyboard(40);
  } else {
    factory_.keyboard_return_.taking(widget_.get());
    widget_->activateWindow();
  }
}

void QtPanel::grab_keyboard(int attempts_left) {
  if (factory_.keyboard_holder_ != this || !widget_->isVisible()) return;
  // The X grab first, one round trip per try; Qt's own keyboard grabber
  // (which key events it routes to) only once the X grab holds.
  QWindow* w = widget_->windowHandle();
  if (w && w->setKeyboardGrabEnabled(true)) {
    keyboard_target()->grabKeyboard();
    return;
  }
  if (attempts_left > 0) {
    // Runs only while the widget lives; a widget waiting to be freed has no
    // owner.
    PanelWidget* pw = widget_.get();
    QTimer::singleShot(25, pw, [pw, attempts_left] {
      if (pw->owner()) pw->owner()->grab_keyboard(attempts_left - 1);
    });
  }
}

bool QtPanel::has_keyboard() const { return factory_.keyboard_holder_ == this; }

bool QtPanel::is_visible() const { return widget_->isVisible(); }

QtPanelFactory::~QtPanelFactory() {
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<Panel> QtPanelFactory::make_panel(const PanelDescription& description) {
  return std::make_unique<QtPanel>(description, *this);
}

Size QtPanelFactory::label_fitting_size(const std::string& text, double font_size) const {
  QFontMetricsF m(interface_font(font_size, QFont::DemiBold));
  // A label keeps a couple of points of its own padding around the text.
  return {std::ceil(m.horizontalAdvance(QString::fromStdString(text))) + 4, std::ceil(m.height())};
}

}  // namespace kv
