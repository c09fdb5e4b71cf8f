// The toolkit as far as the drawing modes need it: text needs a
// QGuiApplication, which here runs on the offscreen platform (no display,
// no window), with the program's fonts loaded; and the monotonic clock the
// overlay's drawing reads.
#pragma once

#include <memory>

#include "base/service.h"
#include "platform/qt/qt_dispatch.h"

class QGuiApplication;

namespace kv {

class DrawingApplication {
 public:
  DrawingApplication();
  ~DrawingApplication();
  DrawingApplication(const DrawingApplication&) = delete;
  DrawingApplication& operator=(const DrawingApplication&) = delete;

 private:
  std::unique_ptr<QGuiApplication> app_;
  SteadyClock clock_;
  Service<Clock>::Scoped clock_installed_{&clock_};
};

}  // namespace kv
