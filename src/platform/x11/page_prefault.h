// Mapping in the pages of new shared memory ahead of the X server. A new
// segment's pages are made on first touch, one fault each, on both sides:
// at 4K, most of what a capture with a new segment costs over one that
// reuses a segment. While the server fills the
// segment from its start, this maps it in from its far end, in large
// batches (the kernel makes the pages without a fault each), so that the
// server finds most pages made and the image's own pass over the pixels
// finds them mapped (two threads, one a half). It stops where the server
// has got to, or when asked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace kv {

class BackwardPrefault {
 public:
  // Starts on the `size` bytes at `data`; `filled` counts the bytes from the
  // start that the server has written so far. Pages are only mapped in,
  // never written. Without a kernel that can (before Linux 5.14), or
  // threads, it does nothing.
  BackwardPrefault(uint8_t* data, size_t size, const std::atomic<size_t>& filled);
  // Stops and waits for the threads.
  ~BackwardPrefault();
  BackwardPrefault(const BackwardPrefault&) = delete;
  BackwardPrefault& operator=(const BackwardPrefault&) = delete;

 private:
  void run(uintptr_t start, uintptr_t low, uintptr_t high, const std::atomic<size_t>& filled);

  std::atomic<bool> stop_{false};
  std::thread threads_[2];
};

}  // namespace kv
