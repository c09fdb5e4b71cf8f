// JPEG from premultiplied B,G,R,A pixels, through libjpeg-turbo, on every
// core.
#pragma once

#include <optional>
#include <string>

#include "image/png_encoder.h"

namespace kv {

struct JpegOptions {
  // Threads to compress with; 0: every core this process may run on.
  unsigned threads = 0;
};

// The JPEG file of the pixels at the given quality (1 to 100), 4:2:0
// chroma. Alpha is dropped: translucent pixels come out as if composed
// over black. None for an image without pixels or larger than JPEG
// allows. Large images are compressed in horizontal bands on several
// threads, each band a restart interval of the one file: the decoded
// pixels are the same as from one thread.
std::optional<std::string> encode_jpeg(const BgraPixels& pixels, int quality, const JpegOptions& options = {});

}  // namespace kv
