// libFuzzer entry for the stitcher (built with clang only):
//   build/tests/stitch/stitch_fuzzer -max_total_time=60
#include <cstdio>
#include <cstdlib>

#include "stitch_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = kv::testing::fuzz_stitch(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "stitcher property broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
