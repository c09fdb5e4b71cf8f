// Recognising the text of a finished capture off the main thread, and
// telling the user what came of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image.h"

namespace kv {

// Recognises the image's text on a background thread (the image is kept
// alive until then), then reports it on the main thread with
// report_recognized_text. `scale` as for recognize_text. When the text
// reader cannot be opened, the toast says why instead ("Text recognition
// isn't installed: kestrovin-ocr.so is missing").
void recognize_text_in_background(ImageRef image, double scale = 1);

// Main thread only. No text, or only white space: the toast "No text
// found", nothing copied. Otherwise the text goes to the clipboard as it
// is, and once the clipboard has taken it the toast "Copied {n} line(s) of
// text" follows.
void report_recognized_text(std::optional<std::string> result);

// The lines of a text: its newlines, plus one unless it ends with one.
size_t count_text_lines(std::string_view text);

}  // namespace kv
