/*
 * Runs a private D-Bus session bus from a temporary folder, starts pipewire and a fake portal on
 * it, drives the fake through its test interface and reads its log. The constructor writes the bus
 * configuration, starts dbus-daemon as leader of a new process group and waits for it to print its
 * address. pipewire and the fake portal are then spawned into that same group, so stop() can end
 * them all by signalling the group. Readiness is judged from files: the daemon's log, pipewire's
 * socket and the fake's "ready" line.
 */
#include "support/portal_bus_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/spawn_logged.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

// Polls every 10 ms and checks the condition before the deadline, so it gets at least one try even
// with zero seconds.
bool wait_for(const std::function<bool()>& condition, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

PortalBusSession::PortalBusSession(std::vector<std::string> activation_env) {
  char tmpl[] = "/tmp/kv-portal-bus.XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  temp_dir_ = tmpl;
  daemon_log_ = temp_dir_ + "/dbus.log";
  fake_log_ = temp_dir_ + "/fake-portal.log";
  const std::string socket = temp_dir_ + "/bus";
  // Any user may connect (sway's user, root); services come from the
  // system's service files.
  write_file(temp_dir_ + "/bus.conf",
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>session</type>\n"
             "  <listen>unix:path=" + socket + "</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <standard_session_servicedirs/>\n"
             "  <policy context=\"default\">\n"
             "    <allow user=\"*\"/>\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n");
  std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + temp_dir_,
                               // GTK's portal backend: no accessibility bus, no settings daemon.
                               "NO_AT_BRIDGE=1", "GTK_A11Y=none", "GSETTINGS_BACKEND=memory"};
  env.insert(env.end(), activation_env.begin(), activation_env.end());
  // Its own process group makes daemon_ the group id that stop() signals; --print-address=1 writes
  // the address to stdout, which goes to the log polled below.
  daemon_ = spawn_logged({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + temp_dir_ + "/bus.conf",
                          "--print-address=1"},
                         env, daemon_log_, ProcessGroup::own);
  if (daemon_ <= 0) {
    // The destructor does not run for a constructor that throws, so stop() must be called here to
    // delete the temporary folder.
    stop();
    throw std::runtime_error("cannot start dbus-daemon");
  }
  if (!wait_for([&] { return read_file(daemon_log_).find("unix:path=") != std::string::npos; }, 20)) {
    const std::string log = read_file(daemon_log_);
    stop();
    throw std::runtime_error("dbus-daemon did not start: " + log);
  }
  // The address is built from the socket path, not read from the log; the log only signals that
  // the daemon is listening.
  address_ = "unix:path=" + socket;
}

PortalBusSession::~PortalBusSession() { stop(); }

void PortalBusSession::stop() {
  if (daemon_ > 0) {
    // The bus, and every service it started or we started beside it.
    ::kill(-daemon_, SIGTERM);
    // reap_within polls waitpid for up to five seconds; SIGKILL and a blocking wait follow only if
    // the daemon has not exited by then.
    if (!reap_within(daemon_, 5)) {
      ::kill(-daemon_, SIGKILL);
      ::waitpid(daemon_, nullptr, 0);
    }
    // Those that outlive the daemon by a moment.
    ::kill(-daemon_, SIGKILL);
    // Resetting daemon_ here and clearing temp_dir_ below make a repeated stop() do nothing.
    daemon_ = -1;
  }
  if (!temp_dir_.empty()) {
    std::error_code ec;
    fs::remove_all(temp_dir_, ec);
    temp_dir_.clear();
  }
}

void PortalBusSession::start_pipewire(const std::string& runtime_dir) {
  // Passing daemon_ as the group to join puts pipewire in the bus's group, so stop() ends it too;
  // it counts as up once its socket pipewire-0 exists in runtime_dir.
  const pid_t pid = spawn_logged({"/usr/bin/pipewire"},
                                 {"PATH=/usr/bin:/bin", "HOME=" + temp_dir_, "XDG_RUNTIME_DIR=" + runtime_dir,
                                  "DBUS_SESSION_BUS_ADDRESS=" + address_},
                                 temp_dir_ + "/pipewire.log", ProcessGroup::own, daemon_);
  if (pid <= 0 || !wait_for([&] { return fs::exists(runtime_dir + "/pipewire-0"); }, 20))
    throw std::runtime_error("pipewire did not start: " + read_file(temp_dir_ + "/pipewire.log"));
}

void PortalBusSession::start_fake_portal(const std::vector<std::string>& args) {
  std::vector<std::string> argv{KV_FAKE_PORTAL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = spawn_logged(argv, {"DBUS_SESSION_BUS_ADDRESS=" + address_}, fake_log_, ProcessGroup::own, daemon_);
  if (pid <= 0 || !wait_for([&] { return log().find("ready\n") != std::string::npos; }, 20))
    throw std::runtime_error("the fake portal did not start: " + log());
}

std::string PortalBusSession::log() const { return read_file(fake_log_); }

std::vector<std::string> PortalBusSession::sessions() const {
  std::vector<std::string> out;
  std::istringstream lines(log());
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("CreateSession\t")) out.push_back(line.substr(line.find('\t') + 1));
  return out;
}

namespace {

// Calls a method of the fake's test interface on a connection of our own.
template <typename... Args>
bool call_test_method(const std::string& address, const char* method, const char* types, Args... args) {
  sd_bus* bus = nullptr;
  // A fresh connection is made per call and marked as a bus client, so sd_bus_start registers with
  // the bus before the method call. Any failing step makes the result false, and the connection is
  // closed either way.
  if (sd_bus_new(&bus) < 0) return false;
  bool ok = sd_bus_set_address(bus, address.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
            sd_bus_start(bus) >= 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ok = ok && sd_bus_call_method(bus, "org.freedesktop.portal.Desktop", "/org/kestrovin/test",
                                "org.kestrovin.test.FakePortal", method, &error, nullptr, types, args...) >= 0;
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return ok;
}

}  // namespace

bool PortalBusSession::activate(const std::string& session, const std::string& shortcut) const {
  return call_test_method(address_, "Activate", "os", session.c_str(), shortcut.c_str());
}

bool PortalBusSession::set_screenshot_answer(uint32_t code, const std::string& uri) const {
  return call_test_method(address_, "SetScreenshotAnswer", "us", code, uri.c_str());
}

}  // namespace kv::testing
