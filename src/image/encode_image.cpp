/*
 * Converts any image to premultiplied BGRA pixels, then hands a borrowed view of them to the JPEG
 * or PNG encoder.
 */
#include "image/encode_image.h"

#include "image/jpeg_encoder.h"
#include "image/pixel_buffer.h"
#include "image/png_encoder.h"

namespace kv {

std::optional<std::string> encode_image(const ImageRef& image, bool jpeg) {
  const std::optional<PixelBuffer> pb = premultiplied_bgra_pixels(image);
  if (!pb) return std::nullopt;
  // The view points into pb, which outlives the encoder call.
  const BgraPixels px{pb->bytes.get(), static_cast<uint32_t>(pb->width), static_cast<uint32_t>(pb->height),
                      static_cast<size_t>(pb->bytes_per_row)};
  return jpeg ? encode_jpeg(px, kJpegQuality) : encode_png(px);
}

}  // namespace kv
