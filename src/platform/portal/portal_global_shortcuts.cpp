/*
 * Grabs one global shortcut through the portal's GlobalShortcuts interface, with a main-thread
 * side and a bus-thread side that reach each other only through posted closures. The constructor
 * posts the Activated match and the version query. register_hot_key posts want(), which binds at
 * once, keeps the combination until the query answers, or drops it when the portal has none.
 * Binding closes any earlier session, then chains two PortalRequests held in pending,
 * CreateSession and then BindShortcuts. Each Activated signal that comes from the portal's unique
 * name for our session is posted to the main side's handler.
 */
#include "platform/portal/portal_global_shortcuts.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "base/service.h"
#include "platform/dispatch.h"
#include "platform/portal/portal_bus.h"
#include "platform/portal/portal_names.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/shortcut_trigger.h"

namespace kv {
namespace {

constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
// Binding may wait on a dialog of the desktop's.
constexpr std::chrono::minutes kBindWait{10};

// The portal's unique name now; empty without an owner.
std::string portal_owner(sd_bus* bus) {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::string owner;
  // A blocking call made on the bus thread; any failure, or a name that has no owner, leaves the
  // result empty.
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                         &error, &reply, "s", kPortalService) >= 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(reply, "s", &name) > 0 && name) owner = name;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return owner;
}

// Asks whether the portal has GlobalShortcuts (its version property) and
// tells `answered` on the bus thread, once: false when it has none, or no
// answer comes within `wait`.
BusSlot ask_for_global_shortcuts(sd_bus* bus, std::chrono::milliseconds wait, std::function<void(bool)> answered) {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus, &m, kPortalService, kPortalPath, "org.freedesktop.DBus.Properties",
                                     "Get") < 0) {
    answered(false);
    return nullptr;
  }
  if (sd_bus_message_append(m, "ss", kInterface, "version") < 0) {
    sd_bus_message_unref(m);
    answered(false);
    return nullptr;
  }
  return PortalBus::call(
      bus, m,
      [answered](sd_bus_message* reply) {
        uint32_t version = 0;
        // A null reply (the call could not be sent), an error, or a version that is not a u all
        // count as no GlobalShortcuts; the number itself is not used.
        answered(reply && !bus_error_name(reply) && sd_bus_message_read(reply, "v", "u", &version) > 0);
      },
      wait);
}

}  // namespace

// What the main thread keeps: the press handler, and whether the portal
// has GlobalShortcuts once it has said.
struct PortalGlobalShortcuts::MainSide {
  std::function<int(const HotKeyEvent&)> handler;
  std::optional<bool> offered;
};

// The session and its calls, on the bus thread.
struct PortalGlobalShortcuts::BusSide {
  PortalBus* bus = nullptr;
  std::weak_ptr<MainSide> main;
  std::string portal;   // the portal's unique name: only its signals count
  BusSlot activated;    // the Activated signal
  std::string session;  // the session handle, once made
  std::shared_ptr<PortalRequest> pending;  // making the session, or binding
  std::optional<HotKeyId> id;              // what a press reports
  BusSlot asking;                          // whether the portal has GlobalShortcuts
  std::optional<bool> offered;             // its answer
  // The combination asked for before the answer came.
  std::optional<std::pair<std::string, HotKeyId>> wanted;

  // Records the answer on both sides, then binds the combination that was waiting for it; when the
  // portal has none, that combination is dropped.
  void told(sd_bus* b, bool has_them) {
    offered = has_them;
    std::weak_ptr<MainSide> weak = main;
    Service<Dispatch>::get().post_main([weak, has_them] {
      if (auto side = weak.lock()) side->offered = has_them;
    });
    const auto asked = std::exchange(wanted, std::nullopt);
    if (has_them && asked) bind(b, asked->first, asked->second);
  }

  // Binds the combination once the portal is known to have GlobalShortcuts.
  void want(sd_bus* b, const std::string& trigger, HotKeyId hot_key) {
    // With offered true the combination binds now; while it is unset only the latest combination
    // is kept (emplace replaces an earlier one); with false it is dropped.
    if (offered == true) return bind(b, trigger, hot_key);
    if (!offered) wanted.emplace(trigger, hot_key);
  }

  // Leaves no session, request or waiting combination behind, so later Activated signals and the
  // pending request's handler do nothing.
  void close_session(sd_bus* b) {
    wanted.reset();
    // close() sends Request.Close and keeps the request's handler from running, so no answer
    // reaches a session that is gone.
    if (pending) pending->close();
    pending.reset();
    if (!session.empty()) {
      sd_bus_message* m = nullptr;
      if (sd_bus_message_new_method_call(b, &m, kPortalService, session.c_str(), "org.freedesktop.portal.Session",
                                         "Close") >= 0)
        PortalBus::send(b, m);
    }
    session.clear();
    id.reset();
  }

  void on_activated(sd_bus_message* m) {
    const char* sender = sd_bus_message_get_sender(m);
    const char* handle = nullptr;
    const char* shortcut = nullptr;
    // Until bind has looked up the portal's unique name, portal is empty and matches no sender, so
    // presses before the first bind are ignored.
    if (!sender || portal != sender || session.empty() || !id) return;
    if (sd_bus_message_read(m, "os", &handle, &shortcut) <= 0 || !handle || !shortcut) return;
    // Only the session made last and the one shortcut id count.
    if (session != handle || std::string(shortcut) != kPortalShortcutId) return;
    const HotKeyEvent event{*id};
    std::weak_ptr<MainSide> weak = main;
    // The handler runs on the main thread, and only while the main side still exists.
    Service<Dispatch>::get().post_main([weak, event] {
      auto side = weak.lock();
      if (side && side->handler) side->handler(event);
    });
  }

  void bind(sd_bus* b, const std::string& trigger, HotKeyId hot_key) {
    // One session at a time: an earlier session or pending request is closed first.
    close_session(b);
    // Looked up once; an empty result is tried again at the next bind.
    if (portal.empty()) portal = portal_owner(b);
    id = hot_key;
    const std::string session_token = portal_token();
    auto make_session = [session_token](sd_bus* bb, const std::string& token) -> sd_bus_message* {
      sd_bus_message* m = nullptr;
      if (sd_bus_message_new_method_call(bb, &m, kPortalService, kPortalPath, kInterface, "CreateSession") < 0)
        return nullptr;
      if (append_portal_options(m, {PortalOption::of("handle_token", token),
                                    PortalOption::of("session_handle_token", session_token)}) < 0) {
        sd_bus_message_unref(m);
        return nullptr;
      }
      return m;
    };
    // The handler holds this raw; close_session, which the destructor posts before the side is
    // released, closes pending so that the handler no longer runs.
    pending = PortalRequest::start(*bus, b, make_session, kBindWait, [this, b, trigger](const PortalResponse& r) {
      pending.reset();
      std::optional<std::string> handle;
      // Results are read only for a code of 0; a code of 1 or 2, or no code at all, leaves handle
      // empty.
      if (r.code == 0u)
        read_portal_results(r.results, [&](const std::string& key, sd_bus_message* m) {
          if (key != "session_handle") return false;
          handle = read_variant_text(m);
          return handle.has_value();
        });
      if (!handle) {
        // With a code the message says refused, even for a code of 0 whose results lacked
        // session_handle; without a code it gives the failure's name, such as timeout.
        std::fprintf(stderr, "kestrovin: the desktop made no shortcut session (%s).\n",
                     r.code ? "refused" : r.failure.c_str());
        return;
      }
      session = *handle;
      bind_in_session(b, trigger);
    });
  }

  void bind_in_session(sd_bus* b, const std::string& trigger) {
    // make_bind runs inside PortalRequest::start, with the token that start chooses for the
    // handle_token option.
    const std::string handle = session;
    auto make_bind = [handle, trigger](sd_bus* bb, const std::string& token) -> sd_bus_message* {
      sd_bus_message* m = nullptr;
      if (sd_bus_message_new_method_call(bb, &m, kPortalService, kPortalPath, kInterface, "BindShortcuts") < 0)
        return nullptr;
      int r = sd_bus_message_append(m, "o", handle.c_str());
      // One shortcut, as an array of (id, options) structs; the two close_container calls below
      // close the struct, then the array. The first failing step skips all the later ones and
      // leaves r negative.
      if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa{sv})");
      if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sa{sv}");
      if (r >= 0) r = sd_bus_message_append(m, "s", kPortalShortcutId);
      if (r >= 0)
        r = append_portal_options(m, {PortalOption::of("description", kPortalShortcutDescription),
                                      PortalOption::of("preferred_trigger", trigger)});
      if (r >= 0) r = sd_bus_message_close_container(m);
      if (r >= 0) r = sd_bus_message_close_container(m);
      if (r >= 0) r = sd_bus_message_append(m, "s", "");
      if (r >= 0) r = append_portal_options(m, {PortalOption::of("handle_token", token)});
      if (r < 0) {
        sd_bus_message_unref(m);
        return nullptr;
      }
      return m;
    };
    // The handler only reports a failure; on success the desktop keeps the binding, and presses
    // arrive through on_activated.
    pending = PortalRequest::start(*bus, b, make_bind, kBindWait, [this, trigger](const PortalResponse& r) {
      pending.reset();
      // No code at all also passes the test above (nullopt differs from 0) and prints the
      // failure's name; 1 prints cancelled, and any other code prints refused.
      if (r.code != 0u)
        std::fprintf(stderr, "kestrovin: the desktop did not bind the shortcut %s (%s).\n", trigger.c_str(),
                     r.code ? (*r.code == 1 ? "cancelled" : "refused") : r.failure.c_str());
    });
  }
};

std::unique_ptr<PortalGlobalShortcuts> PortalGlobalShortcuts::make(PortalBus& bus, std::chrono::milliseconds wait) {
  return std::unique_ptr<PortalGlobalShortcuts>(new PortalGlobalShortcuts(bus, wait));
}

PortalGlobalShortcuts::PortalGlobalShortcuts(PortalBus& bus, std::chrono::milliseconds wait)
    : bus_(bus), bus_side_(std::make_shared<BusSide>()), main_side_(std::make_shared<MainSide>()) {
  bus_side_->bus = &bus;
  bus_side_->main = main_side_;
  std::shared_ptr<BusSide> side = bus_side_;
  // Set up on the bus thread: the Activated match first, then the question, whose answer reaches
  // told(). The closure's shared pointer keeps the side alive until it runs; the handlers hold s
  // raw, and the destructor drops their slots before it releases the side.
  bus_.post([side, wait](sd_bus* b) {
    const std::string rule =
        std::string("type='signal',interface='") + kInterface + "',member='Activated',path='" + kPortalPath + "'";
    BusSide* s = side.get();
    side->activated = PortalBus::match(b, rule, [s](sd_bus_message* m) { s->on_activated(m); });
    side->asking = ask_for_global_shortcuts(b, wait, [s, b](bool has_them) { s->told(b, has_them); });
  });
}

// False until the portal's answer has come back through post_main.
bool PortalGlobalShortcuts::grabs_keys() const { return main_side_->offered.value_or(false); }

std::optional<bool> PortalGlobalShortcuts::offered() const { return main_side_->offered; }

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
  // The session ends with us; the bus side goes on the bus's thread.
  std::shared_ptr<BusSide> side = std::move(bus_side_);
  // Order matters: the session and request go first, then the asking slot, so that told() cannot
  // run on a released side, then the match, and only then this closure's reference.
  bus_.post([side](sd_bus* b) mutable {
    side->close_session(b);
    side->asking.reset();
    side->activated.reset();
    side.reset();
  });
}

bool PortalGlobalShortcuts::install_handler(std::function<int(const HotKeyEvent&)> handler) {
  main_side_->handler = std::move(handler);
  return true;
}

KeyGrabStatus PortalGlobalShortcuts::register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id,
                                                      HotKeyRef* ref) {
  const std::optional<std::string> trigger = portal_shortcut_trigger(key_code, modifiers);
  if (!trigger) return KeyGrabStatus::unavailable;
  // Refs count up from 1 and only the latest one is current; an earlier ref can no longer be
  // unregistered.
  const HotKeyRef r = next_ref_++;
  current_ = r;
  if (ref) *ref = r;
  std::shared_ptr<BusSide> side = bus_side_;
  // Returns ok before the portal has answered; a refusal by the desktop is only logged.
  bus_.post([side, trigger = *trigger, id](sd_bus* b) { side->want(b, trigger, id); });
  return KeyGrabStatus::ok;
}

bool PortalGlobalShortcuts::unregister_hot_key(HotKeyRef ref) {
  // A stale or unknown ref is refused without touching the session.
  if (current_ != ref) return false;
  current_.reset();
  std::shared_ptr<BusSide> side = bus_side_;
  bus_.post([side](sd_bus* b) { side->close_session(b); });
  return true;
}

}  // namespace kv
