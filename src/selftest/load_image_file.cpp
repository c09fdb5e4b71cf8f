#include "selftest/load_image_file.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstring>
#include <memory>

namespace kv {

ImageRef load_image_file(const std::string& path) {
  if (path.empty()) return nullptr;  // no file name: nothing to read
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  const size_t row = size_t(image.width()) * 4;
  const size_t length = row * size_t(image.height());
  std::shared_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
  if (!bytes) return nullptr;
  for (int y = 0; y < image.height(); ++y) std::memcpy(bytes.get() + row * y, image.constScanLine(y), row);
  return Image::make_bgra(image.width(), image.height(), row, std::move(bytes), length);
}

}  // namespace kv
