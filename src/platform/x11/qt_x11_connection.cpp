/*
 * Qt's xcb connection from its X11 native interface; null without a GUI application or once
 * broken.
 */
#include "platform/x11/qt_x11_connection.h"

#include <QGuiApplication>

namespace kv {

xcb_connection_t* qt_x11_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  return c && !xcb_connection_has_error(c) ? c : nullptr;
}

}  // namespace kv
