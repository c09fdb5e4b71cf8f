// Drives the stitcher with frames decoded from arbitrary bytes and checks
// what must hold whatever the frames are. Shared by the randomized
// robustness test and the libFuzzer target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::testing {

// The first broken property, or empty when all held.
std::string fuzz_stitch(const uint8_t* data, size_t size);

}  // namespace kv::testing
