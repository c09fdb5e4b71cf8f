/*
 * Builds a ScreenMap from Qt's screens (logical geometry and device pixel ratio, primary first)
 * and the X server's monitors, and rebuilds it whenever a screen is added, removed or made
 * primary, or changes geometry or physical DPI. Rebuilds run on the thread that delivers those Qt
 * signals; current() copies the map under the mutex, so readers on other threads always get a
 * whole map. Every connection uses context_ as its context object, so Qt drops them when this
 * object is destroyed.
 */
#include "platform/qt/qt_screen_map.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qt_screens.h"
#include "platform/x11/x11_monitors.h"

namespace kv {

QtScreenMap::QtScreenMap() {
  refresh();
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &context_, [this](QScreen* s) {
    watch_screen(s);
    refresh();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &context_, [this](QScreen*) { refresh(); });
  QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, [this](QScreen*) { refresh(); });
  // Screens present now are watched here; later ones are watched by the screenAdded handler.
  for (QScreen* s : QGuiApplication::screens()) watch_screen(s);
}

QtScreenMap::~QtScreenMap() = default;

void QtScreenMap::watch_screen(QObject* screen) {
  auto* s = static_cast<QScreen*>(screen);
  QObject::connect(s, &QScreen::geometryChanged, &context_, [this] { refresh(); });
  QObject::connect(s, &QScreen::physicalDotsPerInchChanged, &context_, [this] { refresh(); });
}

void QtScreenMap::refresh() {
  std::vector<LogicalScreen> logical;
  for (QScreen* s : ordered_qt_screens()) {
    const QRect g = s->geometry();
    logical.push_back({s->name().toStdString(),
                       {double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                       s->devicePixelRatio()});
  }
  std::vector<X11Monitor> monitors;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // Without an X11 connection, or when reading the monitors fails, the monitor list stays empty.
  if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
    monitors = read_x11_monitors(c, default_root_window(c))
                   .value_or(std::vector<X11Monitor>{});
  // The map is built before locking, so the mutex is held only for the move.
  ScreenMap map = build_screen_map(logical, monitors);
  std::lock_guard<std::mutex> lock(mu_);
  map_ = std::move(map);
}

ScreenMap QtScreenMap::current() const {
  std::lock_guard<std::mutex> lock(mu_);
  return map_;
}

}  // namespace kv
