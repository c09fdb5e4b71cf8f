// The small services of a Wayland session: no global key grabs (the
// desktop's keyboard settings run `kestrovin --capture`), waiting for hidden
// windows to be drawn over, the pointer's shape over our surfaces, and the
// tray.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/application.h"
#include "platform/key_grab.h"
#include "platform/menu.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_status_item.h"
#include "platform/screen_settle.h"

namespace kv {

class WaylandDisplay;
class WaylandSeat;

// A Wayland client cannot grab keys: registrations are kept (so the
// program's shortcut setting stays as it is) and never fire.
class WaylandKeyGrab : public KeyGrab {
 public:
  bool install_handler(std::function<int(const HotKeyEvent&)>) override { return true; }
  KeyGrabStatus register_hot_key(uint32_t, uint32_t, HotKeyId, HotKeyRef* ref) override;
  bool unregister_hot_key(HotKeyRef ref) override { return held_.erase(ref) > 0; }
  bool grabs_keys() const override { return false; }

 private:
  std::map<HotKeyRef, bool> held_;
  HotKeyRef next_ = 1;
};

// What windows just hidden covered is drawn again once the compositor has
// handled our requests and shown a frame or two; no client can see more.
class WaylandScreenSettle : public ScreenSettle {
 public:
  explicit WaylandScreenSettle(WaylandDisplay& display) : display_(display) {}
  void after_area_redrawn(Rect area, std::function<void()> fn) override;

 private:
  WaylandDisplay& display_;
};

// Qt's application, with the pointer's shape also over our own surfaces.
class WaylandApplication : public QtApplication {
 public:
  explicit WaylandApplication(WaylandSeat& seat) : seat_(seat) {}
  void set_cursor(CursorKind cursor) override;

 private:
  WaylandSeat& seat_;
};

// The tray icon through Qt (a StatusNotifierItem over D-Bus); without a
// host for it the program says so once and runs on.
class WaylandStatusBar : public StatusBar {
 public:
  std::unique_ptr<StatusItem> status_item() override;

 private:
  bool told_ = false;
};

}  // namespace kv
