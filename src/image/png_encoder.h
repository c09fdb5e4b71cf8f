// PNG straight from premultiplied B,G,R,A pixels, compressed on every core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// Rows of premultiplied B,G,R,A pixels, top row first.
struct BgraPixels {
  const uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t bytes_per_row = 0;
};

struct PngOptions {
  // Threads to compress with; 0: every core this process may run on.
  unsigned threads = 0;
};

// The PNG file of the pixels: 8-bit R,G,B when every pixel is opaque,
// otherwise 8-bit R,G,B,A with the colours un-premultiplied (premultiplying
// them again gives back the same bytes). None for an image without pixels
// or larger than PNG allows.
std::optional<std::string> encode_png(const BgraPixels& pixels, const PngOptions& options = {});

// The number of cores this process may run on (at least 1).
unsigned usable_cores();

}  // namespace kv
