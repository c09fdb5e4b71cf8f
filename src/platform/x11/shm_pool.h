// The shared-memory segments of one X connection. A captured image lives in
// the segment the server wrote it into (no copy); when the image's last
// holder lets go, the segment comes back here for the next grab. Making a
// segment is costly: every page faults in, on both sides, at its first
// grab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/x11/shm_segment.h"
#include "platform/x11/x_connection.h"

namespace kv {

class ShmPool : public std::enable_shared_from_this<ShmPool> {
 public:
  // Segments still here when the pool goes are unmapped; the server's side
  // goes with the connection.
  ~ShmPool();

  // The smallest free segment of at least `bytes`, else a new one (then
  // *made is set); none when shared memory cannot be had. Called on the
  // connection's thread.
  std::unique_ptr<ShmSegment> take(XConnection& conn, size_t bytes, XConnection::Deadline deadline,
                                   bool* made = nullptr);
  // Gives a segment back unused (any thread).
  void put_back(std::unique_ptr<ShmSegment> segment);
  // A filled segment's bytes as image memory: the segment comes back to
  // this pool when the last holder lets go (any thread), or is unmapped when
  // the pool has gone meanwhile.
  std::shared_ptr<const uint8_t[]> share(std::unique_ptr<ShmSegment> segment);
  // Detaches and frees free segments beyond the `keep` largest. Called on
  // the connection's thread.
  void trim(XConnection& conn, size_t keep);

 private:
  std::mutex mu_;
  std::vector<std::unique_ptr<ShmSegment>> free_;
};

}  // namespace kv
