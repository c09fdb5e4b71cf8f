// Mapping in new shared memory ahead of its writer changes none of its
// bytes, whatever the writer has written meanwhile.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/x11/page_prefault.h"

namespace kv {
namespace {

TEST(BackwardPrefault, LeavesEveryByteAsTheWriterWroteIt) {
  constexpr size_t kSize = size_t{24} << 20;
  // Shared memory, as the server's segments are.
  auto* data = static_cast<uint8_t*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(data, MAP_FAILED);
  std::atomic<size_t> filled{0};
  {
    BackwardPrefault prefault(data, kSize, filled);
    // The writer fills from the start in strips, as the server does, while
    // the pages are mapped in from the end.
    constexpr size_t kStrip = size_t{3} << 20;
    for (size_t at = 0; at < kSize; at += kStrip) {
      for (size_t i = at; i < at + kStrip; ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
      filled.store(at + kStrip);
    }
  }
  for (size_t i = 0; i < kSize; ++i)
    ASSERT_EQ(data[i], static_cast<uint8_t>(i * 131 + (i >> 12))) << "byte " << i;
  munmap(data, kSize);
}

}  // namespace
}  // namespace kv
