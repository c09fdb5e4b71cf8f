/*
 * Finds an application's icon from its window id alone, trying three sources in turn; the first
 * that renders is returned.
 */
#include "platform/qt/app_id_icons.h"

#include <QFileInfo>
#include <QIcon>
#include <QImage>

#include "image/qimage_bridge.h"
#include "platform/qt/theme_icon.h"
#include "platform/xdg/desktop_entry_icon.h"

namespace kv {
namespace {

// Far larger than any icon file; a bound on what is decoded.
constexpr qint64 kMaxIconFileBytes = 8 << 20;

ImageRef icon_file(const std::string& path, int pixel_size) {
  const QFileInfo info(QString::fromStdString(path));
  // Only regular files within the bound are decoded; QIcon renders the file at the asked square
  // size, and an unreadable file gives a null image, so no icon.
  if (!info.isFile() || info.size() > kMaxIconFileBytes) return nullptr;
  const QImage img = QIcon(info.filePath()).pixmap(QSize(pixel_size, pixel_size)).toImage();
  return img.isNull() ? nullptr : image_from_qimage(img);
}

}  // namespace

ImageRef icon_for_app_id(const std::string& id, int pixel_size) {
  if (id.empty()) return nullptr;
  if (ImageRef icon = theme_icon(id, pixel_size)) return icon;
  if (const std::optional<std::string> named = desktop_entry_icon(id, desktop_entry_folders())) {
    ImageRef icon = named->front() == '/' ? icon_file(*named, pixel_size) : theme_icon(*named, pixel_size);
    if (icon) return icon;
  }
  // The part after the last dot: "org.example.Viewer" tries "Viewer"; an id without a dot, or
  // ending in one, gets no third try.
  if (const size_t dot = id.rfind('.'); dot != std::string::npos && dot + 1 < id.size())
    return theme_icon(id.substr(dot + 1), pixel_size);
  return nullptr;
}

}  // namespace kv
