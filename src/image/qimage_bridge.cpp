#include "image/qimage_bridge.h"

#include <cstring>

#include "image/pixel_buffer.h"

namespace kv {
namespace {

// Keeps the bytes of an image alive for as long as a QImage shows them.
struct Keep {
  std::shared_ptr<const uint8_t[]> bytes;
};

QImage over_bytes(std::shared_ptr<const uint8_t[]> bytes, const uint8_t* first, uint64_t width, uint64_t height,
                  uint64_t bytes_per_row) {
  auto* keep = new Keep{std::move(bytes)};
  return QImage(
      first, static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(bytes_per_row),
      QImage::Format_ARGB32_Premultiplied, [](void* k) { delete static_cast<Keep*>(k); }, keep);
}

}  // namespace

QImage qimage_of(const ImageRef& image) {
  if (!image || image->width() == 0 || image->height() == 0) return {};
  if (image->is_bgra_premultiplied())
    return over_bytes(image->shared_bytes(), image->bytes(), image->width(), image->height(),
                      image->bytes_per_row());
  // Other layouts: read the colours (the pixel reader redraws what it cannot
  // read in place) into an opaque B,G,R,A copy: such images are captures
  // or pictures read from files, drawn as opaque.
  auto pixels = pixel_buffer_from_image(image);
  if (!pixels) return {};
  QImage out(static_cast<int>(pixels->width), static_cast<int>(pixels->height), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  for (uint64_t y = 0; y < pixels->height; ++y) {
    const uint8_t* in = pixels->row(y);
    uint8_t* o = out.scanLine(static_cast<int>(y));
    for (uint64_t x = 0; x < pixels->width; ++x, in += 4, o += 4) {
      o[0] = in[pixels->blue_offset];
      o[1] = in[pixels->green_offset];
      o[2] = in[pixels->red_offset];
      o[3] = 255;
    }
  }
  return out;
}

ImageRef image_from_qimage(const QImage& image) {
  if (image.isNull()) return nullptr;
  const QImage bgra = image.format() == QImage::Format_ARGB32_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const size_t row = static_cast<size_t>(bgra.bytesPerLine());
  const size_t length = row * static_cast<size_t>(bgra.height());
  std::shared_ptr<uint8_t[]> copy(new uint8_t[length]);
  std::memcpy(copy.get(), bgra.constBits(), length);
  return Image::make_bgra(static_cast<uint32_t>(bgra.width()), static_cast<uint32_t>(bgra.height()), row,
                          std::move(copy), length);
}

}  // namespace kv
