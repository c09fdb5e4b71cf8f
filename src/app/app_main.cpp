#include "app/app_main.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <QApplication>
#include <QTimer>
#include <wayland-client.h>

#include "app/app_delegate.h"
#include "app/app_selection_output.h"
#include "app/capture_coordinator.h"
#include "app/command_line.h"
#include "app/platform_services.h"
#include "app/started_program.h"
#include "app/wayland_platform_services.h"
#include "base/fatal.h"
#include "base/service.h"
#include "hotkey/hotkey.h"
#include "overlay/draw/annotation_renderer.h"
#include "overlay/editor/overlay_state.h"
#include "pin/pin.h"
#include "platform/qt/qt_single_instance.h"
#include "platform/session_backend.h"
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

// Why the application cannot reach its Wayland compositor, or nothing.
std::optional<std::string> wayland_display_problem() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return std::string("cannot connect to WAYLAND_DISPLAY ") + (display ? display : "");
  wl_display_disconnect(d);
  return std::nullopt;
}

}  // namespace

int app_main(int argc, char** argv) {
  // Read (and taken out of the environment) while this is the only thread.
  started_program_path();
  // Every finished capture, the capture test's too, goes through it.
  CaptureCoordinator coordinator;
  Service<CaptureConsumer>::Scoped coordinator_installed{&coordinator};
  // Every finished selection: copy, save, pin, text, scrolling capture.
  AppSelectionOutput selection_output{&compose_selection_image};
  Service<SelectionOutput>::Scoped selection_output_installed{&selection_output};
  const bool capture_command = is_capture_command(argc, argv);
  if (!capture_command)
    if (auto args = self_test_arguments(argc, argv)) return run_self_test(*args);

  const BackendChoice backend = session_backend_from_environment();
  if (!backend.backend) {
    std::fprintf(stderr, "kestrovin: %s.\n", backend.problem.c_str());
    return 1;
  }
  const bool wayland = *backend.backend == SessionBackend::wayland;
  if (wayland) {
    if (auto problem = wayland_display_problem()) {
      std::fprintf(stderr, "kestrovin: no Wayland display: %s.\n", problem->c_str());
      return 1;
    }
  } else if (auto problem = display_problem()) {
    std::fprintf(stderr,
                 "kestrovin: no X11 display: %s. Start Kestrovin inside an X session, or with `make run`, which "
                 "starts a private one.\n",
                 problem->c_str());
    return 1;
  }
  // Capture, window lists and key grabs speak X11 in an X session; in a
  // Wayland session Qt's windows (dialogs, menus) are Wayland ones too.
  qputenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb");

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
  switch (instance.claim(capture_command ? SingleInstance::Request::capture : SingleInstance::Request::reopen)) {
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
  std::unique_ptr<WaylandPlatformServices> wayland_services;
  if (wayland && !(wayland_services = WaylandPlatformServices::connect())) {
    std::fprintf(stderr, "kestrovin: the Wayland compositor could not be reached.\n");
    return 1;
  }

  KestrovinAppDelegate delegate;
  // Without the socket later launches cannot reach this one; it runs all
  // the same.
  instance.listen([&delegate] { delegate.applicationShouldHandleReopen(); }, [] { hotkey_action(); });
  QTimer::singleShot(0, &app, [&delegate, capture_command] {
    delegate.applicationDidFinishLaunching();
    // Started by `kestrovin --capture`: the capture it asked for.
    if (capture_command) hotkey_action();
  });
  const int status = QApplication::exec();
  // Windows go before the platform they live on.
  hide_toast();
  take_scroll_session();
  close_all_pins();
  if (auto overlay = overlay_slot().try_borrow_mut()) overlay->value().reset();
  return status;
}

}  // namespace kv
