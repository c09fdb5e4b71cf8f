// Reading an image file for the self-test modes.
#pragma once

#include <string>

#include "platform/image.h"

namespace kv {

// The image in the file at `path` (PNG, JPEG and the other formats the
// toolkit reads, turned upright by its orientation tag) as premultiplied
// B,G,R,A; none when the file cannot be read as an image. Needs no
// display.
ImageRef load_image_file(const std::string& path);

}  // namespace kv
