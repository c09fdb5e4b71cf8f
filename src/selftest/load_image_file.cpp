#include "selftest/load_image_file.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <fstream>

#include "image/qimage_bridge.h"
#include "selftest/png_file.h"

namespace kv {

ImageRef load_image_file(const std::string& path) {
  if (path.empty()) return nullptr;  // no file name: nothing to read
  std::string head(8, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  }
  // The same bound on the pixels as the toolkit's reader.
  if (has_png_signature(head)) return read_png_file(path, size_t(QImageReader::allocationLimit()) << 20);
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  return image_from_qimage(reader.read());
}

}  // namespace kv
