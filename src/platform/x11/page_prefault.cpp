#include "platform/x11/page_prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kv {

BackwardPrefault::BackwardPrefault(uint8_t* data, size_t size, const std::atomic<size_t>& filled) {
  try {
    thread_ = std::thread([this, data, size, &filled] { run(data, size, filled); });
  } catch (const std::system_error&) {
    // No thread: the pages are made as they are touched.
  }
}

BackwardPrefault::~BackwardPrefault() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void BackwardPrefault::run(uint8_t* data, size_t size, const std::atomic<size_t>& filled) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Batches of 1 MiB: large enough to spare the faults, small enough to stop
  // soon where the server is.
  const size_t batch = size_t{1} << 20;
  const auto start = reinterpret_cast<uintptr_t>(data);
  uintptr_t end = (start + size) / page * page;
  while (!stop_) {
    const uintptr_t reached = start + filled.load(std::memory_order_relaxed);
    if (end <= reached + batch) return;
    const uintptr_t from = std::max<uintptr_t>((end - batch) / page * page, start / page * page);
    if (from >= end) return;
    if (madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE) != 0) return;
    end = from;
  }
}

}  // namespace kv
