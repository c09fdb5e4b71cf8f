// Reading the text in an image with the text reader module (Tesseract's
// LSTM engine).
#pragma once

#include <optional>
#include <string>

#include "platform/image.h"

namespace kv {

// The lines of text in the image, in reading order, joined with "\n" (none
// after the last); empty when there is no text. Lines the recognizer is
// unsure of (cut by the image's edge) are left out (reliable_text_lines).
// None when recognition cannot run (the reader or its language data is
// missing, no pixels). `scale` is the device pixels per point the image
// was captured at.
// Callable from any thread; blocks until done. The layout is found once,
// then the lines are read on up to 8 cores. The image is let go as soon
// as its grey levels are made (hand it over to have its memory back
// during the read). Afterwards the memory of the read is given back to the
// system, but for one recognizer kept for the next read.
std::optional<std::string> recognize_text(ImageRef image, double scale = 1);

}  // namespace kv
