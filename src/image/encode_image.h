// Encoding a finished image for the clipboard and for files.
#pragma once

#include <optional>
#include <string>

#include "platform/image.h"

namespace kv {

inline constexpr int kJpegQuality = 90;

// The image as a PNG file, or as a JPEG file at quality 90 when `jpeg`;
// none when it cannot be encoded (no pixels, a layout without colour, too
// large for the format).
std::optional<std::string> encode_image(const ImageRef& image, bool jpeg);

}  // namespace kv
