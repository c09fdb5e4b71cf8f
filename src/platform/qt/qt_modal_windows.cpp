#include "platform/qt/qt_modal_windows.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace kv {

bool QtModalWindows::modal_window_open() const {
  if (QApplication::activeModalWidget()) return true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QDialog*>(w)) return true;
  return false;
}

}  // namespace kv
