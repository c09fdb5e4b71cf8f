/*
 * Decodes a PNG from an open stdio stream into premultiplied BGRA with libpng's simplified
 * interface: read_png_stream prepares the record and reads the header, then finish_reading checks
 * the size, allocates, decodes and premultiplies.
 */
#include "selftest/png_file.h"

#include <png.h>

#include <cstring>
#include <memory>

namespace kv {

// Shorter input never matches.
bool has_png_signature(const std::string& first_bytes) {
  return first_bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(first_bytes.data()), 0, 8) == 0;
}

namespace {

// libpng's simplified interface keeps its errors and warnings in the image
// record instead of printing them.
ImageRef finish_reading(png_image& png, size_t max_bytes) {
  png.format = PNG_FORMAT_BGRA;
  const size_t row = PNG_IMAGE_ROW_STRIDE(png);
  const size_t length = row * png.height;
  // A 100 x 100 image needs 100 * 4 * 100 = 40000 bytes, so a max_bytes of 30000 refuses it; zero
  // means no cap.
  if (png.width == 0 || png.height == 0 || (max_bytes && length > max_bytes)) {
    png_image_free(&png);
    return nullptr;
  }
  // With nothrow, a failed allocation gives none instead of throwing.
  std::shared_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
  if (!bytes) {
    png_image_free(&png);
    return nullptr;
  }
  if (!png_image_finish_read(&png, nullptr, bytes.get(), static_cast<png_int_32>(row), nullptr)) return nullptr;
  // Straight alpha to premultiplied, rounded to the nearest level.
  for (size_t i = 0; i < length; i += 4) {
    const uint32_t a = bytes[i + 3];
    if (a == 255) continue;
    // Blue 200 at alpha 128 becomes (200 * 128 + 127) / 255 = 100.
    for (size_t c = 0; c < 3; ++c) bytes[i + c] = static_cast<uint8_t>((bytes[i + c] * a + 127) / 255);
  }
  return Image::make_bgra(png.width, png.height, row, std::move(bytes), length);
}

}  // namespace

ImageRef read_png_stream(std::FILE* in, size_t max_bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, in)) return nullptr;
  return finish_reading(png, max_bytes);
}

}  // namespace kv
