// Putting finished images and recognised text on the clipboard.
#pragma once

#include <string>

#include "platform/image.h"

namespace kv {

// Encodes the image as PNG once and places those bytes on the clipboard.
// False when it cannot be encoded (the clipboard is then not touched) or
// the clipboard did not take it.
bool copy_image_to_pasteboard(const ImageRef& image);

// Replaces the clipboard's contents with the text (UTF-8); an empty text
// still clears it. False when the clipboard did not take it.
bool copy_text_to_pasteboard(const std::string& text);

}  // namespace kv
