// Reading a PNG file with libpng directly: the toolkit's reader leaves
// libpng's errors on standard error ("libpng error: Read Error"), which is
// not where a command's output belongs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/image.h"

namespace kv {

// Whether the bytes begin with the PNG signature.
bool has_png_signature(const std::string& first_bytes);

// The image in the PNG file open for reading at its start in `in` (left
// open) as premultiplied B,G,R,A, whatever its colour type and depth; none,
// silently, when it cannot be read or decoded, or when its pixels would take
// more than `max_bytes` (0: no limit).
ImageRef read_png_stream(std::FILE* in, size_t max_bytes);

}  // namespace kv
