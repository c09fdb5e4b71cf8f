#include "app/app_main.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <QApplication>
#include <QTimer>

#include "app/app_delegate.h"
#include "app/app_selection_output.h"
#include "app/capture_coordinator.h"
#include "app/command_line.h"
#include "app/platform_services.h"
#include "base/fatal.h"
#include "base/service.h"
#include "overlay/draw/annotation_renderer.h"
#include "overlay/editor/overlay_state.h"
#include "platform/qt/qt_single_instance.h"
#include "platform/x11/x_connection.h"
#include "scroll/scroll_session.h"
#include "ui/toast.h"
#include "selftest/self_test.h"

namespace kv {

namespace {

// Why the application cannot reach its X11 display, or nothing when it can.
// Checked before Qt starts, which would abort instead.
std::optional<std::string> display_problem() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  if (!XConnection::open("")) return std::string("cannot connect to DISPLAY ") + display;
  return std::nullopt;
}

}  // namespace

int app_main(int argc, char** argv) {
  // Every finished capture, the capture test's too, goes through it.
  CaptureCoordinator coordinator;
  Service<CaptureConsumer>::Scoped coordinator_installed{&coordinator};
  // Every finished selection: copy, save, pin, text, scrolling capture.
  AppSelectionOutput selection_output{&compose_selection_image};
  Service<SelectionOutput>::Scoped selection_output_installed{&selection_output};
  if (auto args = self_test_arguments(argc, argv)) return run_self_test(*args);

  if (auto problem = display_problem()) {
    std::fprintf(stderr,
                 "kestrovin: no X11 display: %s. Start Kestrovin inside an X session, or with `make run`, which "
                 "starts a private one.\n",
                 problem->c_str());
    return 1;
  }
  // Capture, window lists and key grabs all speak X11.
  qputenv("QT_QPA_PLATFORM", "xcb");

  // The application takes no arguments: Qt gets the program name only, so
  // that none of its own options (-platform, -display, -reverse, ...)
  // changes it. Qt keeps these for the life of the application.
  static char program_name[] = "kestrovin";
  int qt_argc = 1;
  char* qt_argv[] = {argc > 0 && argv[0] ? argv[0] : program_name, nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setApplicationName(QStringLiteral("Kestrovin"));
  QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("kestrovin"));
  // An accessory application: no window closing ends it, only Quit does.
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  switch (instance.claim()) {
    case SingleInstance::Claim::ours:
      break;
    case SingleInstance::Claim::handed_over:
      return 0;
    case SingleInstance::Claim::unanswered:
      std::fprintf(stderr, "kestrovin: Kestrovin is already running, but it does not answer.\n");
      return 1;
    case SingleInstance::Claim::refused:
      std::fprintf(stderr, "kestrovin: cannot keep the single-instance lock: %s.\n", instance.problem().c_str());
      return 1;
  }

  PlatformServices services;
  if (!services.dispatch.is_main_thread()) fatal("must run on the main thread");

  KestrovinAppDelegate delegate;
  // Without the socket later launches cannot reach this one; it runs all
  // the same.
  instance.listen([&delegate] { delegate.applicationShouldHandleReopen(); });
  QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
  const int status = QApplication::exec();
  // Windows go before the platform they live on.
  hide_toast();
  take_scroll_session();
  if (auto overlay = overlay_slot().try_borrow_mut()) overlay->value().reset();
  return status;
}

}  // namespace kv
