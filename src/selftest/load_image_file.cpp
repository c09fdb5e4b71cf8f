#include "selftest/load_image_file.h"

#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QImage>
#include <QImageReader>

#include "base/files.h"
#include "image/qimage_bridge.h"
#include "selftest/png_file.h"

namespace kv {
namespace {

ImageRef read_image(const std::string& path, bool* regular) {
  *regular = true;
  if (path.empty()) return nullptr;  // no file name: nothing to read
  const int fd = open_regular_file(path);
  if (fd < 0) {
    *regular = fd != -kErrorNotRegularFile;
    return nullptr;
  }
  char head[8] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  if (has_png_signature(std::string(head, got > 0 ? size_t(got) : 0))) {
    std::FILE* in = ::fdopen(fd, "rb");
    if (!in) {
      ::close(fd);
      return nullptr;
    }
    // The same bound on the pixels as the toolkit's reader.
    ImageRef image = read_png_stream(in, size_t(QImageReader::allocationLimit()) << 20);
    std::fclose(in);
    return image;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  // The format comes from the bytes, as the file has no name here.
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  return image_from_qimage(reader.read());
}

}  // namespace

ImageRef load_image_file(const std::string& path) {
  bool regular = true;
  ImageRef image = read_image(path, &regular);
  if (!image) std::fprintf(stderr, "couldn't load %s%s\n", path.c_str(), regular ? "" : ": not a regular file");
  return image;
}

}  // namespace kv
