// Preparing a screenshot for text recognition: grey levels with dark text
// on a light background everywhere, enlarged when the text is small.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image.h"

namespace kv {

struct GrayImage {
  std::vector<uint8_t> pixels;  // one byte per pixel, rows without padding
  uint32_t width = 0;
  uint32_t height = 0;
};

// How much a crop taken at `scale` device pixels per point is enlarged:
// twice at scale 1 (small interface text reads markedly better), not at
// all from scale 1.5 on.
uint32_t text_enlargement(double scale);

// The image's luminance, with every area whose surroundings are dark
// inverted (light text on a dark panel becomes dark text on a light one),
// then enlarged (bilinear) by `factor`. `scale` sizes the surroundings.
// None when the image has no readable pixels.
std::optional<GrayImage> text_image(const ImageRef& image, double scale, uint32_t factor);

}  // namespace kv
