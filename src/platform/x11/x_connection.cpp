/*
 * Wraps one xcb connection, opened under a process-wide lock. A reply is awaited by polling xcb
 * and the socket until a deadline; a missed deadline marks the connection broken for good, so
 * callers discard it. Atom names are interned through it and cached by name. intern_atoms sends
 * every missing request before awaiting any reply.
 */
#include "platform/x11/x_connection.h"

#include <poll.h>

#include <algorithm>
#include <mutex>

#include <xcb/xcbext.h>

namespace kv {

std::unique_ptr<XConnection> XConnection::open(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* c;
  {
    // xcb_connect reads the authority file through libXau, whose file-name
    // lookup writes a static buffer: two threads connecting at once race.
    static std::mutex connecting;
    std::lock_guard<std::mutex> lock(connecting);
    c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  }
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // ":0.1" gives screen_number 1 and so the second root; with fewer screens it.rem reaches 0 and
  // open fails.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || !it.data) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::unique_ptr<XConnection>(new XConnection(c, it.data));
}

XConnection::~XConnection() { xcb_disconnect(c_); }

bool XConnection::broken() const { return broken_ || xcb_connection_has_error(c_); }

void* XConnection::wait_raw(unsigned sequence, Deadline deadline) {
  if (broken()) {
    // Tells xcb to drop the reply when it arrives instead of keeping it.
    xcb_discard_reply(c_, sequence);
    return nullptr;
  }
  // Without a flush the request may still sit in the output buffer and no reply could come.
  xcb_flush(c_);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Nonzero once the reply or an error has arrived; it never blocks.
    if (xcb_poll_for_reply(c_, sequence, &reply, &error)) {
      // An error yields a null reply, the same result as a timeout.
      std::free(error);
      return reply;
    }
    if (xcb_connection_has_error(c_)) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      // The answer may still come, and would then be taken for the answer
      // of a later request: this connection is finished.
      broken_ = true;
      return nullptr;
    }
    pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1000)));
  }
}

bool XConnection::sync(Deadline deadline) {
  // GetInputFocus has a reply, and its arrival means every earlier request was processed.
  auto reply = wait<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c_).sequence, deadline);
  return reply != nullptr;
}

void XConnection::discard_events() {
  while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
}

xcb_atom_t XConnection::atom(const char* name, Deadline deadline) {
  // The transparent comparator lets a string_view look up without building a std::string.
  if (auto it = atoms_.find(std::string_view(name)); it != atoms_.end()) return it->second;
  const auto cookie = xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
  auto reply = wait<xcb_intern_atom_reply_t>(cookie.sequence, deadline);
  // Failures are not cached, so a later call asks again.
  if (!reply) return XCB_ATOM_NONE;
  atoms_.emplace(name, reply->atom);
  return reply->atom;
}

void XConnection::intern_atoms(const std::vector<const char*>& names, Deadline deadline) {
  std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> pending;
  for (const char* name : names) {
    if (atoms_.count(std::string_view(name))) continue;
    pending.emplace_back(name,
                         xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name));
  }
  for (auto& [name, cookie] : pending) {
    auto reply = wait<xcb_intern_atom_reply_t>(cookie.sequence, deadline);
    // Names whose reply failed stay unknown and are retried by atom().
    if (reply) atoms_.emplace(name, reply->atom);
  }
}

}  // namespace kv
