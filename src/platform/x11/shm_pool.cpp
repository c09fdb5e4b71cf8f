/*
 * Keeps the free shared-memory segments of one connection and lends them out as image memory. take
 * hands out the best-fitting free segment or makes one; share wraps a filled segment so that it
 * returns here through put_back when the image is released; trim detaches the surplus. A mutex
 * guards the free list, since images may be released on any thread.
 */
#include "platform/x11/shm_pool.h"

#include <algorithm>

namespace kv {

ShmPool::~ShmPool() = default;

std::unique_ptr<ShmSegment> ShmPool::take(XConnection& conn, size_t bytes, XConnection::Deadline deadline, bool* made) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it)
      if ((*it)->size() >= bytes && (best == free_.end() || (*it)->size() < (*best)->size())) best = it;
    if (best != free_.end()) {
      std::unique_ptr<ShmSegment> s = std::move(*best);
      free_.erase(best);
      return s;
    }
  }
  // The lock is already released here, so the server round trip of creation does not block
  // put_back from other threads.
  if (made) *made = true;
  return ShmSegment::create(conn, bytes, deadline);
}

void ShmPool::put_back(std::unique_ptr<ShmSegment> segment) {
  std::lock_guard<std::mutex> lock(mu_);
  free_.push_back(std::move(segment));
}

namespace {

// The deleter of image memory that lives in a segment.
struct ReturnSegment {
  // Weak, so images outliving the pool do not keep it alive.
  std::weak_ptr<ShmPool> pool;
  ShmSegment* segment;
  void operator()(const uint8_t*) const {
    std::unique_ptr<ShmSegment> s(segment);
    // When the pool has gone, s is destroyed here, which unmaps the segment.
    if (auto p = pool.lock()) p->put_back(std::move(s));
  }
};

}  // namespace

std::shared_ptr<const uint8_t[]> ShmPool::share(std::unique_ptr<ShmSegment> segment) {
  ShmSegment* raw = segment.release();
  // Should making the control block fail, the deleter still runs.
  return std::shared_ptr<const uint8_t[]>(raw->data(), ReturnSegment{weak_from_this(), raw});
}

void ShmPool::trim(XConnection& conn, size_t keep) {
  std::vector<std::unique_ptr<ShmSegment>> drop;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (free_.size() <= keep) return;
    // Largest first, so the `keep` largest segments stay and the rest are dropped.
    std::sort(free_.begin(), free_.end(), [](const auto& a, const auto& b) { return a->size() > b->size(); });
    for (size_t i = keep; i < free_.size(); ++i) drop.push_back(std::move(free_[i]));
    free_.resize(keep);
  }
  // Detach requests are sent after the lock is released.
  for (auto& s : drop) s->detach(conn);
}

}  // namespace kv
