// Reading the text in an image with Tesseract's LSTM engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"

namespace kv {

// The lines of text in the image, in reading order, without empty ones,
// joined with "\n" (none after the last); empty when there is no text.
// None when recognition cannot run (no language data, no pixels).
// `scale` is the device pixels per point the image was captured at: crops
// at scale 1 are enlarged first, which reads small interface text better.
// Callable from any thread; blocks until done. Each call uses a recognizer
// of its own, kept for later calls (loading one costs more than reading a
// screenful of text).
std::optional<std::string> recognize_text(const ImageRef& image, double scale = 1);

// The lines as recognition reports them, without their line ends, empty
// (blank) lines dropped.
std::vector<std::string> recognized_text_lines(const std::vector<std::string>& reported);

}  // namespace kv
