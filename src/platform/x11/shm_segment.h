// A System V shared-memory segment that the X server writes images into
// (MIT-SHM). It is removed from the system as soon as both sides have
// attached, so a crash leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/x11/x_connection.h"

namespace kv {

// A new System V segment of `bytes`, mapped here and attached to the
// server through `c`: its id there and its memory. `answered` waits until
// the server has handled the attach (false: it did not answer). The segment
// is then marked for removal, so it goes with the last side to let go. None
// when the system or the server refuses.
struct AttachedMemory {
  uint32_t seg;
  uint8_t* data;
};
std::optional<AttachedMemory> attach_new_memory(xcb_connection_t* c, size_t bytes, const std::function<bool()>& answered);

class ShmSegment {
 public:
  // A new segment of `bytes`, attached to the server through `conn`; none
  // when the system or the server refuses (a remote server, no IPC, ...).
  static std::unique_ptr<ShmSegment> create(XConnection& conn, size_t bytes, XConnection::Deadline deadline);
  // Unmaps our side only: the server's side goes with detach() or with the
  // connection, so a segment may outlive its connection.
  ~ShmSegment();
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;

  // Asks the server to let go of the segment (its connection must be the
  // one it was attached through).
  void detach(XConnection& conn);

  uint32_t id() const { return seg_; }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  ShmSegment(uint32_t seg, uint8_t* data, size_t size) : seg_(seg), data_(data), size_(size) {}
  uint32_t seg_;
  uint8_t* data_;
  size_t size_;
};

}  // namespace kv
