// The desktop's portals for tests, on a private D-Bus session bus:
// dbus-daemon with a configuration of its own (any user may connect;
// services start from the system's service files with the environment
// given), and either the real xdg-desktop-portal with the wlroots backend
// (activated on first use; pipewire beside it, which that backend needs)
// or our fake portal. Everything runs in the bus's process group and ends
// with it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::testing {

class PortalBusSession {
 public:
  // `activation_env` ("NAME=value") is what activated services get beside
  // PATH and a home of their own: for the real portal, the Wayland
  // session's variables. Throws std::runtime_error when the bus does not
  // start.
  explicit PortalBusSession(std::vector<std::string> activation_env = {});
  ~PortalBusSession();
  PortalBusSession(const PortalBusSession&) = delete;
  PortalBusSession& operator=(const PortalBusSession&) = delete;

  const std::string& address() const { return address_; }
  // "DBUS_SESSION_BUS_ADDRESS=..." for a client of the bus.
  std::string client_variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

  // pipewire, for the real portal's wlroots backend, in `runtime_dir`;
  // throws when it does not come up.
  void start_pipewire(const std::string& runtime_dir);
  // Our fake portal (its arguments after the program), owning
  // org.freedesktop.portal.Desktop once this returns; its log is log().
  void start_fake_portal(const std::vector<std::string>& args = {});
  // What the fake portal wrote: a line per call it took.
  std::string log() const;
  // The fake portal's test methods: Activated for `session` and `shortcut`
  // (from the portal, as a press would); the answer of its next
  // Screenshot calls (the Response's code, and the URI when 0).
  bool activate(const std::string& session, const std::string& shortcut) const;
  bool set_screenshot_answer(uint32_t code, const std::string& uri) const;
  // The session handles the fake portal made, in order (from its log).
  std::vector<std::string> sessions() const;

 private:
  void stop();
  std::string temp_dir_, address_, daemon_log_, fake_log_;
  pid_t daemon_ = -1;
};

}  // namespace kv::testing
