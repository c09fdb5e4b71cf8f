#include "platform/portal/portal_global_shortcuts.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <future>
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
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                         &error, &reply, "s", kPortalService) >= 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(reply, "s", &name) > 0 && name) owner = name;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return owner;
}

// The version of the portal's GlobalShortcuts; none when it has none.
std::optional<uint32_t> global_shortcuts_version(sd_bus* bus, std::chrono::milliseconds wait) {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus, &m, kPortalService, kPortalPath, "org.freedesktop.DBus.Properties",
                                     "Get") < 0)
    return std::nullopt;
  std::optional<uint32_t> version;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (sd_bus_message_append(m, "ss", kInterface, "version") >= 0 &&
      sd_bus_call(bus, m, uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(wait).count()), &error,
                  &reply) >= 0) {
    uint32_t v = 0;
    if (sd_bus_message_read(reply, "v", "u", &v) > 0) version = v;
  }
  sd_bus_message_unref(reply);
  sd_bus_message_unref(m);
  sd_bus_error_free(&error);
  return version;
}

}  // namespace

// What the main thread keeps: the press handler.
struct PortalGlobalShortcuts::MainSide {
  std::function<int(const HotKeyEvent&)> handler;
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

  void close_session(sd_bus* b) {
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
    if (!sender || portal != sender || session.empty() || !id) return;
    if (sd_bus_message_read(m, "os", &handle, &shortcut) <= 0 || !handle || !shortcut) return;
    if (session != handle || std::string(shortcut) != kPortalShortcutId) return;
    const HotKeyEvent event{*id};
    std::weak_ptr<MainSide> weak = main;
    Service<Dispatch>::get().post_main([weak, event] {
      auto side = weak.lock();
      if (side && side->handler) side->handler(event);
    });
  }

  void bind(sd_bus* b, const std::string& trigger, HotKeyId hot_key) {
    close_session(b);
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
    pending = PortalRequest::start(*bus, b, make_session, kBindWait, [this, b, trigger](const PortalResponse& r) {
      pending.reset();
      std::optional<std::string> handle;
      if (r.code == 0u)
        read_portal_results(r.results, [&](const std::string& key, sd_bus_message* m) {
          if (key != "session_handle") return false;
          handle = read_variant_text(m);
          return handle.has_value();
        });
      if (!handle) {
        std::fprintf(stderr, "kestrovin: the desktop made no shortcut session (%s).\n",
                     r.code ? "refused" : r.failure.c_str());
        return;
      }
      session = *handle;
      bind_in_session(b, trigger);
    });
  }

  void bind_in_session(sd_bus* b, const std::string& trigger) {
    const std::string handle = session;
    auto make_bind = [handle, trigger](sd_bus* bb, const std::string& token) -> sd_bus_message* {
      sd_bus_message* m = nullptr;
      if (sd_bus_message_new_method_call(bb, &m, kPortalService, kPortalPath, kInterface, "BindShortcuts") < 0)
        return nullptr;
      int r = sd_bus_message_append(m, "o", handle.c_str());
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
    pending = PortalRequest::start(*bus, b, make_bind, kBindWait, [this, trigger](const PortalResponse& r) {
      pending.reset();
      if (r.code != 0u)
        std::fprintf(stderr, "kestrovin: the desktop did not bind the shortcut %s (%s).\n", trigger.c_str(),
                     r.code ? (*r.code == 1 ? "cancelled" : "refused") : r.failure.c_str());
    });
  }
};

std::unique_ptr<PortalGlobalShortcuts> PortalGlobalShortcuts::make(PortalBus& bus, std::chrono::milliseconds wait) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> offered = answer->get_future();
  bus.post([answer, wait](sd_bus* b) { answer->set_value(global_shortcuts_version(b, wait).has_value()); });
  if (offered.wait_for(wait + std::chrono::seconds(1)) != std::future_status::ready || !offered.get()) return nullptr;
  return std::unique_ptr<PortalGlobalShortcuts>(new PortalGlobalShortcuts(bus));
}

PortalGlobalShortcuts::PortalGlobalShortcuts(PortalBus& bus)
    : bus_(bus), bus_side_(std::make_shared<BusSide>()), main_side_(std::make_shared<MainSide>()) {
  bus_side_->bus = &bus;
  bus_side_->main = main_side_;
  std::shared_ptr<BusSide> side = bus_side_;
  bus_.post([side](sd_bus* b) {
    const std::string rule =
        std::string("type='signal',interface='") + kInterface + "',member='Activated',path='" + kPortalPath + "'";
    BusSide* s = side.get();
    side->activated = PortalBus::match(b, rule, [s](sd_bus_message* m) { s->on_activated(m); });
  });
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
  // The session ends with us; the bus side goes on the bus's thread.
  std::shared_ptr<BusSide> side = std::move(bus_side_);
  bus_.post([side](sd_bus* b) mutable {
    side->close_session(b);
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
  const HotKeyRef r = next_ref_++;
  current_ = r;
  if (ref) *ref = r;
  std::shared_ptr<BusSide> side = bus_side_;
  bus_.post([side, trigger = *trigger, id](sd_bus* b) { side->bind(b, trigger, id); });
  return KeyGrabStatus::ok;
}

bool PortalGlobalShortcuts::unregister_hot_key(HotKeyRef ref) {
  if (current_ != ref) return false;
  current_.reset();
  std::shared_ptr<BusSide> side = bus_side_;
  bus_.post([side](sd_bus* b) { side->close_session(b); });
  return true;
}

}  // namespace kv
