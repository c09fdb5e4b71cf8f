// Preparing a screenshot for text recognition: grey levels with dark text
// on a light background everywhere.
#pragma once

#include <optional>

#include "ocr/page/gray_page.h"
#include "platform/image.h"

namespace kv {

// The image's luminance, with every area whose surroundings are dark
// inverted (light text on a dark panel becomes dark text on a light one).
// `scale` (device pixels per point) sizes the surroundings. None when the
// image has no readable pixels. Takes one more row of sums besides the
// result, however large the image.
std::optional<GrayImage> text_image(const ImageRef& image, double scale);

}  // namespace kv
