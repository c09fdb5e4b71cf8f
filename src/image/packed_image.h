// Copying an image into memory of its own.
#pragma once

#include "platform/image.h"

namespace kv {

// A copy of the image with rows of exactly its pixels, in the same layout,
// in memory of its own: for keeping a crop that shares a whole screenshot's
// bytes without keeping the screenshot alive. None for no image.
ImageRef packed_image_copy(const ImageRef& image);

}  // namespace kv
