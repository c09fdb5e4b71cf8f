#include "platform/x11/qt_x11_area_changes.h"

#include <xcb/damage.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include "platform/x11/qt_x11_damage.h"

namespace kv {
namespace {

// The damage object reports each rectangle that is newly drawn on since its
// region was last emptied; emptying it on rearm() makes every later drawing
// news again, so a busy area gives one report per capture, not one per
// drawing request.
class DamageWatch : public AreaWatch, public QAbstractNativeEventFilter {
 public:
  DamageWatch(const QtX11Damage& x, RootArea area, std::function<void()> changed)
      : x_(x), area_(area), changed_(std::move(changed)), alive_(std::make_shared<bool>(true)) {
    damage_ = xcb_generate_id(x_.connection);
    xcb_damage_create(x_.connection, damage_, x_.root, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
    xcb_flush(x_.connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  ~DamageWatch() override {
    *alive_ = false;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_damage_destroy(x_.connection, damage_);
    xcb_flush(x_.connection);
  }

  void rearm() override {
    armed_ = true;
    xcb_damage_subtract(x_.connection, damage_, XCB_NONE, XCB_NONE);
    // Emptied before the capture, which goes over another connection, is
    // taken: drawing after that is reported.
    x11_sync(x_.connection);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != x_.notify_event) return false;
    const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
    if (d->damage != damage_) return false;
    if (armed_ && area_.meets(d->area.x, d->area.y, d->area.width, d->area.height)) {
      armed_ = false;
      // Not from inside Qt's event filtering: the watcher may drop this
      // watch, or capture, in its handler.
      QTimer::singleShot(0, QCoreApplication::instance(), [alive = alive_, fn = changed_] {
        if (*alive) fn();
      });
    }
    return true;
  }

 private:
  QtX11Damage x_;
  RootArea area_;
  std::function<void()> changed_;
  std::shared_ptr<bool> alive_;
  xcb_damage_damage_t damage_ = 0;
  bool armed_ = true;
};

}  // namespace

std::unique_ptr<AreaWatch> QtX11AreaChanges::watch_area(Rect area, std::function<void()> changed) {
  const std::optional<QtX11Damage> x = qt_x11_damage();
  const std::optional<RootArea> on_root = root_area(screen_map_, area);
  if (!x || !on_root) return nullptr;
  return std::make_unique<DamageWatch>(*x, *on_root, std::move(changed));
}

}  // namespace kv
