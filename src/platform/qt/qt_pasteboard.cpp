#include "platform/qt/qt_pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kv {

void QtPasteboard::set_text(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace kv
