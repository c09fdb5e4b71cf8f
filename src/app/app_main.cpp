#include "app/app_main.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "app/app_delegate.h"
#include "app/capture_coordinator.h"
#include "app/command_line.h"
#include "app/platform_services.h"
#include "app/single_instance.h"
#include "base/fatal.h"
#include "base/service.h"
#include "overlay/editor/overlay_state.h"
#include "ui/toast.h"
#include "selftest/self_test.h"

namespace kv {

int app_main(int argc, char** argv) {
  // Every finished capture, the capture test's too, goes through it.
  CaptureCoordinator coordinator;
  Service<CaptureConsumer>::Scoped coordinator_installed{&coordinator};
  if (auto args = self_test_arguments(argc, argv)) return run_self_test(*args);

  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr,
                 "kestrovin: no X11 display: DISPLAY is not set. Start Kestrovin inside an X session, or with "
                 "`make run`, which starts a private one.\n");
    return 1;
  }
  // Capture, window lists and key grabs all speak X11.
  qputenv("QT_QPA_PLATFORM", "xcb");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrovin"));
  QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("kestrovin"));
  // An accessory application: no window closing ends it, only Quit does.
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  if (instance.hand_over_to_running()) return 0;

  PlatformServices services;
  if (!services.dispatch.is_main_thread()) fatal("must run on the main thread");

  KestrovinAppDelegate delegate;
  // Another launch may have taken the name in the meantime: then it is the
  // running one.
  if (!instance.listen([&delegate] { delegate.applicationShouldHandleReopen(); }) &&
      instance.hand_over_to_running())
    return 0;
  QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
  const int status = QApplication::exec();
  // Windows go before the platform they live on.
  hide_toast();
  if (auto overlay = overlay_slot().try_borrow_mut()) overlay->value().reset();
  return status;
}

}  // namespace kv
