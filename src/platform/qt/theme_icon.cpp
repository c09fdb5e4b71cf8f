/*
 * Looks up a named icon in the desktop theme, trying the given spelling and then its lower-case
 * one, and converts the first that renders to a non-null image; otherwise returns nullptr.
 */
#include "platform/qt/theme_icon.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "image/qimage_bridge.h"

namespace kv {

ImageRef theme_icon(const std::string& name, int pixel_size) {
  const QString given = QString::fromStdString(name);
  for (const QString& candidate : {given, given.toLower()}) {
    if (candidate.isEmpty() || !QIcon::hasThemeIcon(candidate)) continue;
    QImage img = QIcon::fromTheme(candidate).pixmap(QSize(pixel_size, pixel_size)).toImage();
    if (img.isNull()) continue;
    return image_from_qimage(img);
  }
  return nullptr;
}

}  // namespace kv
