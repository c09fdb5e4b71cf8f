#include "selftest/drawing_app.h"

#include <QGuiApplication>

#include "platform/qt/fonts.h"

namespace kv {

DrawingApplication::DrawingApplication() {
  // The drawing is the same on every platform; this one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps these for the life of the application.
  static int argc = 1;
  static char name[] = "kestrovin";
  static char* argv[] = {name, nullptr};
  app_ = std::make_unique<QGuiApplication>(argc, argv);
  load_program_fonts();
}

DrawingApplication::~DrawingApplication() = default;

}  // namespace kv
