// Between the program's images and QImage.
#pragma once

#include <QImage>

#include "platform/image.h"

namespace kv {

// A QImage of `image`'s pixels: over the image's own bytes when they are
// premultiplied B,G,R,A (no copy; the QImage keeps the image alive), else a
// converted copy. A null QImage for no image or one with no pixels.
QImage qimage_of(const ImageRef& image);

// An image holding a copy of `image`'s pixels as premultiplied B,G,R,A;
// none for a null QImage.
ImageRef image_from_qimage(const QImage& image);

}  // namespace kv
