// The text recognition test: the text of an image file on standard output.
#pragma once

#include <string>

namespace kv {

// Prints the recognised lines of the image at `path`, joined by line feeds
// and ended by one, and returns 0. "couldn't load {path}" on standard error
// (see load_image_file) and 1 when the file is no image; the reason on standard error and 1
// when the text reader cannot be opened; 1 without a word when recognition
// cannot run (no language data). Nothing else reaches standard error
// (Tesseract's and libpng's own diagnostics are silenced). Synchronous, on
// the calling thread.
int run_ocr_test(const std::string& path);

}  // namespace kv
