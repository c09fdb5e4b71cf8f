/*
 * Binds an XcbKeyGrab to Qt's X connection. The constructor builds the grab on the default root
 * window and installs a native event filter that hands each xcb event to it. Work the grab defers
 * is posted to the main thread through the Dispatch service. The public methods forward to the
 * grab and fail when none could be made.
 */
#include "platform/x11/qt_x11_key_grab.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>


#include "base/service.h"
#include "platform/dispatch.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/xcb_key_grab.h"

namespace kv {

class QtX11KeyGrab::Filter : public QAbstractNativeEventFilter {
 public:
  explicit Filter(XcbKeyGrab* grab) : grab_(grab) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    // The grab's answer goes back to Qt: true stops Qt from handling the event further.
    return grab_->handle_event(static_cast<const xcb_generic_event_t*>(message));
  }

 private:
  XcbKeyGrab* grab_;
};


QtX11KeyGrab::QtX11KeyGrab() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = app ? app->connection() : nullptr;
  // Without an xcb connection or root window, grab_ and filter_ stay empty and every later call
  // fails.
  if (!connection) return;
  const xcb_window_t root = default_root_window(connection);
  if (root == XCB_WINDOW_NONE) return;
  grab_ = std::make_unique<XcbKeyGrab>(connection, root,
                                       [](std::function<void()> fn) { Service<Dispatch>::get().post_main(std::move(fn)); });
  filter_ = std::make_unique<Filter>(grab_.get());
  QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

QtX11KeyGrab::~QtX11KeyGrab() {
  // The application may already be gone here. Removing the filter first keeps Qt from calling into
  // the grab while it is destroyed.
  if (filter_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

bool QtX11KeyGrab::install_handler(std::function<int(const HotKeyEvent&)> handler) {
  return grab_ && grab_->install_handler(std::move(handler));
}

KeyGrabStatus QtX11KeyGrab::register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) {
  // No grab means no X connection was found at construction.
  if (!grab_) return KeyGrabStatus::unavailable;
  return grab_->register_hot_key(key_code, modifiers, id, ref);
}

bool QtX11KeyGrab::unregister_hot_key(HotKeyRef ref) { return grab_ && grab_->unregister_hot_key(ref); }

}  // namespace kv
