#include "selftest/load_image_file.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include "image/qimage_bridge.h"

namespace kv {

ImageRef load_image_file(const std::string& path) {
  if (path.empty()) return nullptr;  // no file name: nothing to read
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  return image_from_qimage(reader.read());
}

}  // namespace kv
