/*
 * Waits until areas of the root window stop being drawn on. after_areas_redrawn starts a
 * SettleWait, which holds a raw-rectangles damage object on the root and two single-shot timers.
 * Each reported rectangle that meets an area restarts the quiet timer. Whichever timer fires first
 * removes the filter and damage object, queues the wait's deletion and runs the callback.
 * x11_window_area gives a window's rectangle on the root, border included.
 */
#include "platform/x11/qt_x11_screen_settle.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "platform/x11/x11_monitors.h"
#include "platform/x11/x_connection.h"

namespace kv {
namespace {

// Most clients draw within a few milliseconds of being told to; a window
// that takes longer than the bound is taken as it is.
constexpr int kQuietMs = 50;
// Both timers start after the sync. With no drawing, fn runs after 50 ms; with steady drawing, it
// runs at 400 ms.
constexpr int kLimitMs = 400;

// Watches the root's damage while the screen settles; frees itself when
// done.
class SettleWait : public QAbstractNativeEventFilter {
 public:
  SettleWait(xcb_connection_t* c, uint8_t damage_event, std::vector<RootArea> areas, std::function<void()> fn)
      : c_(c), damage_event_(damage_event), areas_(std::move(areas)), fn_(std::move(fn)) {}

  void start(xcb_window_t root) {
    damage_ = xcb_generate_id(c_);
    // Raw rectangles report every drawing, not just new damage, so each drawing in an area pushes
    // the end back.
    xcb_damage_create(c_, damage_, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    QCoreApplication::instance()->installNativeEventFilter(this);
    quiet_.setSingleShot(true);
    limit_.setSingleShot(true);
    QObject::connect(&quiet_, &QTimer::timeout, [this] { finish(); });
    QObject::connect(&limit_, &QTimer::timeout, [this] { finish(); });
    // The server has unmapped the windows (their hiding was sent before),
    // and damage is reported from now on.
    x11_sync(c_);
    quiet_.start(kQuietMs);
    limit_.start(kLimitMs);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent with SendEvent; it is masked off before comparing.
    if ((e->response_type & 0x7f) != damage_event_) return false;
    const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
    if (d->damage != damage_) return false;
    for (const RootArea& a : areas_)
      if (a.meets(d->area.x, d->area.y, d->area.width, d->area.height)) {
        quiet_.start(kQuietMs);
        break;
      }
    // Every report for this damage object is consumed, whether or not it meets an area.
    return true;
  }

 private:
  void finish() {
    // Stopping both timers keeps the other one from calling finish a second time.
    quiet_.stop();
    limit_.stop();
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_damage_destroy(c_, damage_);
    xcb_flush(c_);
    // Late reports of this damage find no filter; Qt drops them.
    std::function<void()> fn = std::move(fn_);
    // Deletion is deferred to the event loop because finish runs from one of this object's own
    // timer signals.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { delete this; });
    // fn was moved out first, so it still runs while the object waits for deletion and may start
    // another wait.
    fn();
  }

  xcb_connection_t* c_;
  uint8_t damage_event_;
  std::vector<RootArea> areas_;
  std::function<void()> fn_;
  xcb_damage_damage_t damage_ = 0;
  QTimer quiet_, limit_;
};

}  // namespace

std::optional<RootArea> x11_window_area(uint64_t window) {
  xcb_connection_t* c = qt_x11_connection();
  const xcb_window_t root = c ? default_root_window(c) : xcb_window_t{XCB_WINDOW_NONE};
  // Window 0 is treated as no window.
  if (root == XCB_WINDOW_NONE || window == 0) return std::nullopt;
  const auto w = static_cast<xcb_window_t>(window);
  XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  XReply<xcb_translate_coordinates_reply_t> t(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
  if (!g || !t) return std::nullopt;
  // The size adds the border on both sides, so a window 300 wide with border 2 gives 304.
  return RootArea{t->dst_x, t->dst_y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
}

void after_areas_redrawn(std::vector<RootArea> areas, std::function<void()> fn) {
  const std::optional<QtX11Damage> damage = qt_x11_damage();
  // With nothing to watch, the code still syncs so the hiding has reached the server, then runs fn
  // from the event loop, never directly.
  if (!damage || areas.empty()) {
    if (xcb_connection_t* c = qt_x11_connection()) x11_sync(c);
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
    return;
  }
  (new SettleWait(damage->connection, damage->notify_event, std::move(areas), std::move(fn)))->start(damage->root);
}

void QtX11ScreenSettle::after_area_redrawn(Rect area, std::function<void()> fn) {
  std::vector<RootArea> areas;
  // An area on no screen is dropped, leaving no areas, so fn runs right after the sync.
  if (auto a = root_area(screen_map_, area)) areas.push_back(*a);
  after_areas_redrawn(std::move(areas), std::move(fn));
}

}  // namespace kv
