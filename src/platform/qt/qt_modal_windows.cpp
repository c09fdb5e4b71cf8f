/*
 * Reports whether Qt has an active modal widget open.
 */
#include "platform/qt/qt_modal_windows.h"

#include <QApplication>
#include <QWidget>

namespace kv {

bool QtModalWindows::modal_window_open() const { return QApplication::activeModalWidget() != nullptr; }

}  // namespace kv
