// Test programs read text with the module the build made (the program
// finds it beside itself; tests live elsewhere). Link kv_test_text_reader.
#pragma once

#include "ocr/text_reader_module.h"

namespace kv::testing {

inline void use_built_text_reader() { use_text_reader_module_for_testing(KV_TEXT_READER_MODULE); }

}  // namespace kv::testing
