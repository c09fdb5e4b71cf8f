/*
 * Creates an anonymous memfd of the requested size and maps it shared, readable and writable, with
 * its pages populated. Descriptor and mapping are held by one owner that unmaps and closes them
 * together.
 */
#include "platform/wayland/shm_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

std::unique_ptr<ShmMemory> ShmMemory::make(size_t bytes) {
  if (bytes == 0) return nullptr;
  const int fd = memfd_create("kestrovin-shm", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  int r;
  // The call is retried while a signal interrupts it; any other failure closes the file and yields
  // none.
  do r = ftruncate(fd, static_cast<off_t>(bytes));
  while (r < 0 && errno == EINTR);
  if (r < 0) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<ShmMemory>(new ShmMemory(fd, static_cast<uint8_t*>(p), bytes));
}

ShmMemory::~ShmMemory() {
  munmap(data_, size_);
  close(fd_);
}

}  // namespace kv
