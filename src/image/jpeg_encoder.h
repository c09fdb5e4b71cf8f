// JPEG from premultiplied B,G,R,A pixels, through libjpeg-turbo.
#pragma once

#include <optional>
#include <string>

#include "image/png_encoder.h"

namespace kv {

// The JPEG file of the pixels at the given quality (1 to 100), 4:2:0
// chroma. Alpha is dropped: translucent pixels come out as if composed
// over black. None for an image without pixels or larger than JPEG
// allows.
std::optional<std::string> encode_jpeg(const BgraPixels& pixels, int quality);

}  // namespace kv
