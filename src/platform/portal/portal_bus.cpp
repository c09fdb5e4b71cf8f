/*
 * Owns a user-bus connection and one thread that, in turn, runs posted work, fires due timers and
 * lets sd-bus process traffic, then sleeps in poll on the bus and an eventfd that post and the
 * destructor write to. call, send and match wrap asynchronous sd-bus calls and signal matches;
 * each handler lives in a box freed with its slot, so dropping a BusSlot ends the call or match.
 * The remaining helpers write and read the a{sv} option dictionaries that portal methods take and
 * answer. The mutex guards only the queue and the stopping flag; run reads and changes timers_ on
 * the bus thread without it.
 */
#include "platform/portal/portal_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kv {
namespace {

// The handler a slot calls, freed with the slot.
struct HandlerBox {
  // Emptied once a one-shot handler has run.
  BusMessageHandler fn;
  bool once = false;
};

// A one-shot handler is moved out and the box cleared before it runs, so one that drops its own
// slot, which frees the box, or is reached again finds nothing left to call.
int on_message(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* box = static_cast<HandlerBox*>(data);
  if (!box->fn) return 0;
  if (box->once) {
    BusMessageHandler fn = std::move(box->fn);
    box->fn = nullptr;
    fn(m);
  } else {
    box->fn(m);
  }
  return 0;
}

void free_box(void* data) { delete static_cast<HandlerBox*>(data); }

// A slot that frees its handler box when it goes.
BusSlot boxed_slot(sd_bus_slot* slot) {
  sd_bus_slot_set_destroy_callback(slot, free_box);
  return BusSlot(slot);
}

}  // namespace

void BusSlotRelease::operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }

// None when the user bus cannot be opened.
std::unique_ptr<PortalBus> PortalBus::open() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return std::unique_ptr<PortalBus>(new PortalBus(bus));
}

PortalBus::PortalBus(sd_bus* bus) : bus_(bus) {
  // Each write adds 1 to the eventfd's counter and a single read resets it, so many wakes before
  // the thread reads cost one pass of the loop.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The thread starts at once, so bus_ and wake_fd_ are set before it.
  thread_ = std::thread([this] { run(); });
}

PortalBus::~PortalBus() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  const uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof one) < 0) {
  }
  // Joined first, so nothing runs on the bus thread while the queue, timers and bus are torn down.
  thread_.join();
  // Work never run lets go of what it holds while the timers it may cancel
  // are still there.
  queue_.clear();
  timers_.clear();
  // Slots still held by others are cut loose from the bus here.
  sd_bus_flush_close_unref(bus_);
  close(wake_fd_);
}

// Work runs on the bus thread with the bus; once stopping has begun it is dropped unrun.
void PortalBus::post(std::function<void(sd_bus*)> fn) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    queue_.push_back(std::move(fn));
  }
  const uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof one) < 0) {
  }
}

// Ids only grow; the map keeps timers in time order, and run fires from its first entry.
uint64_t PortalBus::post_at(Clock::time_point when, std::function<void()> fn) {
  const uint64_t id = next_timer_++;
  timers_.emplace(when, std::make_pair(id, std::move(fn)));
  return id;
}

// An id that already fired or was cancelled finds nothing and is ignored.
void PortalBus::cancel(uint64_t timer) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it)
    if (it->second.first == timer) {
      timers_.erase(it);
      return;
    }
}

void PortalBus::run() {
  // Once sd_bus_process fails, the bus is no longer polled or processed; posted work and timers
  // still run.
  bool broken = false;
  for (;;) {
    std::deque<std::function<void(sd_bus*)>> work;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
      // The whole queue is taken under the lock and run outside it, so work can post more work,
      // which waits for the next pass.
      work.swap(queue_);
    }
    for (auto& fn : work) fn(bus_);
    for (auto now = Clock::now(); !timers_.empty() && timers_.begin()->first <= now;) {
      // Moved out and erased before running, so the timer may add or cancel timers.
      std::function<void()> fn = std::move(timers_.begin()->second.second);
      timers_.erase(timers_.begin());
      fn();
    }
    // Everything that came in, answered and sent.
    while (!broken) {
      const int r = sd_bus_process(bus_, nullptr);
      if (r < 0) broken = true;
      // Positive means more may be waiting; 0 means nothing is left.
      if (r <= 0) break;
    }

    int timeout = -1;
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
    if (!broken) {
      fds[1].fd = sd_bus_get_fd(bus_);
      const int events = sd_bus_get_events(bus_);
      // POLLIN when sd-bus cannot say which events it waits for.
      fds[1].events = static_cast<short>(events < 0 ? POLLIN : events);
      uint64_t until = UINT64_MAX;
      if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const uint64_t now = uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
        // Both times are monotonic microseconds; until 5000500 at now 5000000 gives (500 + 999) /
        // 1000 = 1 ms, rounded up so that poll never wakes before the deadline.
        timeout = until <= now ? 0 : int((until - now + 999) / 1000);
      }
    }
    if (!timers_.empty()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - Clock::now()).count();
      const int t = left < 0 ? 0 : int(left);
      // The nearer of the bus deadline and the first timer wins; -1 waits until something arrives.
      timeout = timeout < 0 ? t : std::min(timeout, t);
    }
    const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    // Any poll error other than an interrupting signal ends the thread.
    if (n < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      // Emptied so that poll stops reporting the eventfd ready.
      if (read(wake_fd_, &count, sizeof count) < 0) {
      }
    }
  }
}

// Takes the caller's reference to `call` in every case. `answered` runs once on the bus thread
// with the reply or error, or at once with null when sending failed, in which case no slot comes
// back.
BusSlot PortalBus::call(sd_bus* bus, sd_bus_message* call, BusMessageHandler answered,
                        std::chrono::milliseconds timeout) {
  auto* box = new HandlerBox{std::move(answered), true};
  sd_bus_slot* slot = nullptr;
  const int r = sd_bus_call_async(bus, &slot, call, on_message, box,
                                  uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()));
  sd_bus_message_unref(call);
  if (r < 0) {
    // Never sent: answered at once, without a message.
    BusMessageHandler fn = std::move(box->fn);
    delete box;
    fn(nullptr);
    return nullptr;
  }
  return boxed_slot(slot);
}

void PortalBus::send(sd_bus* bus, sd_bus_message* call) {
  // Sent with no reply expected.
  sd_bus_message_set_expect_reply(call, 0);
  sd_bus_send(bus, call, nullptr);
  sd_bus_message_unref(call);
}

// `matched` runs for each matching message while the slot is held; none when sd-bus rejects the
// rule.
BusSlot PortalBus::match(sd_bus* bus, const std::string& rule, BusMessageHandler matched) {
  auto* box = new HandlerBox{std::move(matched), false};
  sd_bus_slot* slot = nullptr;
  if (sd_bus_add_match(bus, &slot, rule.c_str(), on_message, box) < 0) {
    delete box;
    return nullptr;
  }
  return boxed_slot(slot);
}

// Each option becomes a dictionary entry of its key and a variant of s, b or u; the first negative
// sd-bus answer is returned, leaving the message part-built.
int append_portal_options(sd_bus_message* m, const std::vector<PortalOption>& options) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  for (const PortalOption& o : options) {
    if (r < 0) return r;
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", o.key.c_str());
    if (r < 0) return r;
    switch (o.kind) {
      case PortalOption::Kind::text: r = sd_bus_message_append(m, "v", "s", o.text.c_str()); break;
      case PortalOption::Kind::boolean: r = sd_bus_message_append(m, "v", "b", int(o.boolean)); break;
      case PortalOption::Kind::number: r = sd_bus_message_append(m, "v", "u", o.number); break;
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// `entry` gets each key with the message at its variant and answers whether it read it; unread
// variants are skipped. False when the message is not at an a{sv} dictionary or any read fails.
bool read_portal_results(sd_bus_message* m,
                         const std::function<bool(const std::string& key, sd_bus_message* m)>& entry) {
  if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
  for (;;) {
    const int r = sd_bus_message_enter_container(m, 'e', "sv");
    if (r < 0) return false;
    if (r == 0) break;
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return false;
    if (!entry(key ? key : "", m) && sd_bus_message_skip(m, "v") < 0) return false;
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return sd_bus_message_exit_container(m) >= 0;
}

// Reads a variant holding a string or object path; any other variant is left unread, so an entry
// callback answering false has it skipped.
std::optional<std::string> read_variant_text(sd_bus_message* m) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v' || !contents) return std::nullopt;
  const std::string inner = contents;
  if (inner != "s" && inner != "o") return std::nullopt;
  if (sd_bus_message_enter_container(m, 'v', inner.c_str()) <= 0) return std::nullopt;
  const char* text = nullptr;
  const int r = sd_bus_message_read_basic(m, inner[0], &text);
  sd_bus_message_exit_container(m);
  if (r <= 0 || !text) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> bus_error_name(sd_bus_message* m) {
  // A null message, as from a call never sent, counts as a generic failure; a reply that is no
  // error answers none.
  if (!m) return std::string("org.freedesktop.DBus.Error.Failed");
  if (!sd_bus_message_is_method_error(m, nullptr)) return std::nullopt;
  const sd_bus_error* e = sd_bus_message_get_error(m);
  return std::string(e && e->name ? e->name : "org.freedesktop.DBus.Error.Failed");
}

}  // namespace kv
