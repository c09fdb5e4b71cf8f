// The screen map the X11 capture and window list convert through: Qt's
// screens (points) matched with the X server's monitors (pixels). Kept up to
// date on the main thread as screens come, go or change; read from any
// thread.
#pragma once

#include <QObject>
#include <mutex>

#include "platform/x11/screen_map.h"

namespace kv {

class QtScreenMap {
 public:
  QtScreenMap();
  ~QtScreenMap();
  ScreenMap current() const;
  ScreenMapProvider provider() const {
    return [this] { return current(); };
  }

 private:
  void refresh();
  void watch_screen(QObject* screen);

  QObject context_;
  mutable std::mutex mu_;
  ScreenMap map_;
};

}  // namespace kv
