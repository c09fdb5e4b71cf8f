// Reading an image file for the self-test modes.
#pragma once

#include <string>

#include "platform/image.h"

namespace kv {

// The image in the file at `path` (PNG, JPEG and the other formats the
// toolkit reads, turned upright by its orientation tag) as premultiplied
// B,G,R,A; none when the file cannot be read as an image. Only a regular
// file is read: a pipe, a device or a folder is never opened or waited on.
// Needs no display. When it gives none, "couldn't load {path}" is printed
// on standard error, with ": not a regular file" for anything but a file.
ImageRef load_image_file(const std::string& path);

}  // namespace kv
