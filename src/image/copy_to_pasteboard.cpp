/*
 * Routes images through PNG encoding and text straight to the clipboard service; image failures
 * are reported before the clipboard is touched.
 */
#include "image/copy_to_pasteboard.h"

#include "base/service.h"
#include "image/encode_image.h"
#include "platform/pasteboard.h"

namespace kv {

bool copy_image_to_pasteboard(const ImageRef& image) {
  std::optional<std::string> png = encode_image(image, false);
  if (!png) return false;
  return Service<Pasteboard>::get().set_png(std::move(*png));
}

bool copy_text_to_pasteboard(const std::string& text) { return Service<Pasteboard>::get().set_text(text); }

}  // namespace kv
