// The program's own connection to the session bus, for the desktop's
// portals, served by a thread of its own: every use of the connection
// (sd-bus) happens there, handed over with post(). Calls answer and signals
// arrive on that thread too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace kv {

// A call's answer or a signal: the message, standing at its first argument.
using BusMessageHandler = std::function<void(sd_bus_message*)>;

// Owns a slot (a pending call or a match); dropping it cancels that.
struct BusSlotRelease {
  void operator()(sd_bus_slot* slot) const;
};
using BusSlot = std::unique_ptr<sd_bus_slot, BusSlotRelease>;

class PortalBus {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to the session bus ($DBUS_SESSION_BUS_ADDRESS, else the user's
  // bus in $XDG_RUNTIME_DIR); none when there is none.
  static std::unique_ptr<PortalBus> open();
  // Ends the thread; work not run yet is dropped, and so are the handlers
  // of calls and matches still pending (uncalled).
  ~PortalBus();
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  // Runs `fn` on the bus's thread, in posting order. From any thread.
  void post(std::function<void(sd_bus*)> fn);
  // Runs `fn` on the bus's thread at `when` (or soon after). Bus thread
  // only; the answer cancels it.
  uint64_t post_at(Clock::time_point when, std::function<void()> fn);
  void cancel(uint64_t timer);
  // Whether this is the bus's thread.
  bool on_bus_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Bus thread only. Sends `call` (a method call message, consumed) and
  // hands its answer (a reply or an error) to `answered`, once: an error
  // when the connection breaks, none (a null message) at once when the call
  // cannot be sent. Dropping the slot (on this thread) cancels the call.
  // Slots are the bus thread's: whoever holds one drops it there, or after
  // the bus is gone.
  static BusSlot call(sd_bus* bus, sd_bus_message* call, BusMessageHandler answered,
                      std::chrono::milliseconds timeout = std::chrono::seconds(25));
  // Bus thread only. Sends `call` (consumed) expecting no answer.
  static void send(sd_bus* bus, sd_bus_message* call);
  // Bus thread only. Hands every message matching `rule` (a D-Bus match
  // rule) to `matched` until the slot is dropped; the rule is in place when
  // this returns. None when the bus refused it.
  static BusSlot match(sd_bus* bus, const std::string& rule, BusMessageHandler matched);

 private:
  explicit PortalBus(sd_bus* bus);
  void run();

  sd_bus* bus_;
  std::mutex mu_;
  std::deque<std::function<void(sd_bus*)>> queue_;
  bool stopping_ = false;
  int wake_fd_ = -1;
  // Bus thread only.
  std::multimap<Clock::time_point, std::pair<uint64_t, std::function<void()>>> timers_;
  uint64_t next_timer_ = 1;
  std::thread thread_;
};

// Building and reading the values portals take and give (bus thread).
// An options dictionary (a{sv}) of strings, booleans and numbers.
struct PortalOption {
  std::string key;
  enum class Kind { text, boolean, number } kind = Kind::text;
  std::string text;
  bool boolean = false;
  uint32_t number = 0;
  static PortalOption of(std::string key, std::string value) { return {std::move(key), Kind::text, std::move(value)}; }
  static PortalOption of(std::string key, const char* value) { return of(std::move(key), std::string(value)); }
  static PortalOption of(std::string key, bool value) { return {std::move(key), Kind::boolean, {}, value}; }
  static PortalOption of(std::string key, uint32_t value) { return {std::move(key), Kind::number, {}, false, value}; }
};
// Appends the options as an a{sv}; a negative errno when it cannot.
int append_portal_options(sd_bus_message* m, const std::vector<PortalOption>& options);
// Walks the a{sv} at the message's place: `entry` gets each key with the
// message standing at its value (a variant) and reads it (true) or leaves
// it (false: it is skipped). False when no such dictionary stands there.
bool read_portal_results(sd_bus_message* m, const std::function<bool(const std::string& key, sd_bus_message* m)>& entry);
// The text in the variant at the message's place (a string or an object
// path), read; none (the variant left unread) for another type.
std::optional<std::string> read_variant_text(sd_bus_message* m);
// The error's name when the message is an error (or none at all); none for
// a reply.
std::optional<std::string> bus_error_name(sd_bus_message* m);

}  // namespace kv
