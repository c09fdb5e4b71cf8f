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
  // Two threads, each on one half from its far end: the kernel makes the
  // pages about half as fast again as with one (more threads only contend),
  // and the server, coming from the start, meets the first half's thread
  // sooner.
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t halves[3] = {start, start + size / 2, start + size};
  try {
    for (int i = 0; i < 2; ++i) {
      const uintptr_t low = halves[i], high = halves[i + 1];
      threads_[i] = std::thread([this, start, low, high, &filled] { run(start, low, high, filled); });
    }
  } catch (const std::system_error&) {
    // No thread: the pages are made as they are touched.
  }
}

BackwardPrefault::~BackwardPrefault() {
  stop_ = true;
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void BackwardPrefault::run(uintptr_t start, uintptr_t low, uintptr_t high, const std::atomic<size_t>& filled) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Batches of 1 MiB: large enough to spare the faults, small enough to stop
  // soon where the server is.
  const uintptr_t batch = uintptr_t{1} << 20;
  low = (low + page - 1) / page * page;
  uintptr_t end = high / page * page;
  while (!stop_) {
    const uintptr_t reached = std::max(low, start + filled.load(std::memory_order_relaxed));
    if (end <= reached) return;
    const uintptr_t from = std::max(end > batch ? (end - batch) / page * page : 0, reached / page * page);
    if (from >= end) return;
    if (madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE) != 0) return;
    end = from;
  }
}

}  // namespace kv
