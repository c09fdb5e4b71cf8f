/*
 * Creates System V segments, attaches them to the X server and releases them. attach_new_memory
 * maps the memory locally, sends the attach, waits through `answered`, then marks the segment for
 * removal; ShmSegment::create supplies a connection sync against a deadline as that wait.
 */
#include "platform/x11/shm_segment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <xcb/shm.h>

namespace kv {

std::optional<AttachedMemory> attach_new_memory(xcb_connection_t* c, size_t bytes,
                                                const std::function<bool()>& answered) {
  // A zero-byte request is refused before any system call is made.
  if (bytes == 0) return std::nullopt;
  const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shmid < 0) return std::nullopt;
  void* data = shmat(shmid, nullptr, 0);
  if (data == reinterpret_cast<void*>(-1)) {
    shmctl(shmid, IPC_RMID, nullptr);
    return std::nullopt;
  }
  const uint32_t seg = xcb_generate_id(c);
  const auto cookie = xcb_shm_attach_checked(c, seg, static_cast<uint32_t>(shmid), 0);
  // The server attaches while it handles the request; only after the round
  // trip may the segment be marked for removal.
  const bool ok = answered();
  // The segment is marked for removal on the failure path too, so a refused attach leaves nothing
  // behind.
  shmctl(shmid, IPC_RMID, nullptr);
  // Errors are checked only after an answer, since without one the check would block.
  xcb_generic_error_t* error = ok ? xcb_request_check(c, cookie) : nullptr;
  if (!ok || error) {
    std::free(error);
    shmdt(data);
    return std::nullopt;
  }
  return AttachedMemory{seg, static_cast<uint8_t*>(data)};
}

std::unique_ptr<ShmSegment> ShmSegment::create(XConnection& conn, size_t bytes, XConnection::Deadline deadline) {
  const auto m = attach_new_memory(conn.get(), bytes, [&] { return conn.sync(deadline); });
  if (!m) return nullptr;
  return std::unique_ptr<ShmSegment>(new ShmSegment(m->seg, m->data, bytes));
}

ShmSegment::~ShmSegment() { shmdt(data_); }

void ShmSegment::detach(XConnection& conn) {
  // On a broken connection no request is sent; the server's side goes with the connection.
  if (conn.broken()) return;
  xcb_shm_detach(conn.get(), seg_);
  xcb_flush(conn.get());
}

}  // namespace kv
