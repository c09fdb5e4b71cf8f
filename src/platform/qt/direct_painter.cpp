#include "platform/qt/direct_painter.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

#include "platform/qt/band_painting.h"
#include "platform/x11/qt_x11_connection.h"
#include "platform/x11/window_pixel_writer.h"

namespace kv {
namespace {

// Bands drawn into the writer's blocks.
class WriterTarget : public BandTarget {
 public:
  explicit WriterTarget(WindowPixelWriter& w) : w_(w) {}
  uint32_t rows_per_block(uint32_t width) const override { return w_.rows_per_block(width); }
  uint8_t* next_block(uint32_t width, uint32_t rows) override { return w_.next_block(width, rows); }
  void put_block(const QRect& part, int32_t x, int32_t y) override {
    w_.put_block(static_cast<uint32_t>(part.x()), static_cast<uint32_t>(part.y()), static_cast<uint32_t>(part.width()),
                 static_cast<uint32_t>(part.height()), x, y);
  }

 private:
  WindowPixelWriter& w_;
};

}  // namespace

// The X server's exposures of one window: what it lost, in device pixels.
// One made before a painting of the whole window began is answered by it:
// the mapping's exposure often comes after Qt has painted the window as it
// appeared.
class WindowExposures : public QAbstractNativeEventFilter {
 public:
  explicit WindowExposures(xcb_window_t window) : window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~WindowExposures() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  // A painting of the whole window begins: `sequence` is its first request.
  void painting_all_from(uint32_t sequence) { since_ = static_cast<uint16_t>(sequence); }
  // What was lost since the last call.
  QRegion take() { return std::exchange(lost_, QRegion()); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != XCB_EXPOSE) return false;
    const auto* x = reinterpret_cast<const xcb_expose_event_t*>(e);
    if (x->window != window_) return false;
    // An event carries the last request the server had handled when it made
    // it.
    const bool answered = since_ && static_cast<int16_t>(static_cast<uint16_t>(x->sequence - *since_)) < 0;
    if (!answered) lost_ += QRect(x->x, x->y, x->width, x->height);
    // Qt goes on to repaint what it reports; the painter then knows.
    return false;
  }

 private:
  xcb_window_t window_;
  std::optional<uint16_t> since_;
  QRegion lost_;
};

bool DirectPainter::suits(const PanelDescription& d, const QImage& background) {
  if (d.role != PanelRole::Overlay || !d.content || background.isNull()) return false;
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return screen && WindowPixelWriter::supports(c, screen->root_visual);
}

DirectPainter::DirectPainter(QImage background) : background_(std::move(background)) {}

DirectPainter::~DirectPainter() = default;

void DirectPainter::need(const QRect& area) { needed_ += area; }

bool DirectPainter::ready(QWidget* view) {
  if (writer_) return true;
  xcb_connection_t* c = qt_x11_connection();
  if (!c) return false;
  const auto window = static_cast<xcb_window_t>(view->winId());
  xcb_visualid_t visual = 0;
  if (xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
    visual = a->visual;
    std::free(a);
  }
  writer_ = WindowPixelWriter::make(c, window, visual);
  if (writer_) exposures_ = std::make_unique<WindowExposures>(window);
  return writer_ != nullptr;
}

void DirectPainter::paint(QWidget* view, const QRegion& asked, ViewHooks& hooks) {
  if (!ready(view)) return;
  const double ratio = view->devicePixelRatioF();
  // What the server lost, in points, rounded out.
  for (const QRect& lost : exposures_->take())
    needed_ += QRectF(lost.x() / ratio, lost.y() / ratio, lost.width() / ratio, lost.height() / ratio).toAlignedRect();
  if (!painted_ || size_ != view->size()) {
    needed_ = view->rect();
    // All of it, at the next paint if not at this one.
    if (!asked.contains(view->rect())) view->update();
  }
  const QRegion area = asked & needed_;
  if (area.isEmpty()) return;
  needed_ -= area;
  if (area.contains(view->rect())) {
    painted_ = true;
    size_ = view->size();
    exposures_->painting_all_from(xcb_no_operation(qt_x11_connection()).sequence);
  }
  const QSize device_size(static_cast<int>(std::lround(view->width() * ratio)),
                          static_cast<int>(std::lround(view->height() * ratio)));
  const Rect bounds{0, 0, static_cast<double>(view->width()), static_cast<double>(view->height())};
  WriterTarget target(*writer_);
  hooks.begin_frame();
  paint_in_bands(area, ratio, device_size, target, background_, [&](QPainter& p) { hooks.draw(p, bounds); });
  writer_->flush();
}

}  // namespace kv
