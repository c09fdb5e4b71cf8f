#include "overlay/draw/frozen_image.h"

#include <memory>

#include "image/qimage_bridge.h"

namespace kv {

QImage frozen_image(const DisplayCapture& display) {
  if (!display.image || display.image->is_bgra_premultiplied()) return qimage_of(display.image);
  // The last converted image, for as long as it lives (main thread only).
  static std::weak_ptr<const Image> last;
  static QImage converted;
  if (last.lock() != display.image) {
    converted = qimage_of(display.image);
    last = display.image;
  }
  return converted;
}

}  // namespace kv
