// A System V shared-memory segment that the X server writes images into
// (MIT-SHM). It is removed from the system as soon as both sides have
// attached, so a crash leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/x11/x_connection.h"

namespace kv {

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
