// The text reader module (kestrovin-ocr.so), opened the first time text is
// read: most sessions never read text, and the recognizer with the
// libraries it brings would otherwise take about 10 MB of every session's
// memory from the start.
#pragma once

#include <string>

#include "ocr/text_reader_abi.h"

namespace kv {

// The reader, opened on first use (about 20 ms) from the module beside the
// program. Callable from any thread. When it cannot be opened, none, and
// `problem` (when given) says why, as the user is told:
// "Text recognition isn't installed: kestrovin-ocr.so is missing", or
// "Couldn't load text recognition: " and the system's reason. A failure is
// tried again on the next call (the module may have been installed since).
const KvTextReader* text_reader(std::string* problem = nullptr);

// Where the module is looked for: KV_OCR_MODULE_DIR (set by the build,
// relative to the running program's folder) and the module's name.
std::string text_reader_module_path();

// For tests, whose programs live elsewhere: the module to open instead.
// Takes effect unless a module is open already.
void use_text_reader_module_for_testing(const std::string& path);

}  // namespace kv
