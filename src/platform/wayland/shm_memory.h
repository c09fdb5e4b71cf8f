// Memory shared with the compositor: an anonymous file (memfd) mapped here,
// which a wl_shm pool maps on the compositor's side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv {

class ShmMemory {
 public:
  // `bytes` of new memory, its pages made at once (they are all written
  // soon: made in one go they cost far less than a fault each); none when
  // the system refuses.
  static std::unique_ptr<ShmMemory> make(size_t bytes);
  ~ShmMemory();
  ShmMemory(const ShmMemory&) = delete;
  ShmMemory& operator=(const ShmMemory&) = delete;

  int fd() const { return fd_; }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  ShmMemory(int fd, uint8_t* data, size_t size) : fd_(fd), data_(data), size_(size) {}
  int fd_;
  uint8_t* data_;
  size_t size_;
};

}  // namespace kv
