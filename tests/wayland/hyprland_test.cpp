/*
 * Tests the Hyprland window list. The parser windows_of_hyprland turns the JSON answers for
 * monitors and clients into WindowListEntry values in front-to-back order. HyprlandWindowList asks
 * a Hyprland request socket for both answers and finds that socket from the environment. The
 * socket tests run against FakeHyprland, a listening Unix socket served on its own thread, which
 * records each request and either answers it and closes or holds the connection open. Each
 * FakeHyprland must be destroyed before another binds the same path, since its destructor unlinks
 * the socket file.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/hyprland_clients.h"
#include "platform/wayland/hyprland_window_list.h"
#include "wayland/window_list_checks.h"

namespace kv {
namespace {

// Two monitors as Hyprland describes them (trimmed to the fields read): the
// first shows workspace 1 with special workspace -98 over it, the second
// workspace 3; a third, disabled, would show workspace 7.
constexpr const char* kMonitors = R"([
 {"id": 0, "name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "scale": 1.0,
  "activeWorkspace": {"id": 1, "name": "1"}, "specialWorkspace": {"id": -98, "name": "special:term"}},
 {"id": 1, "name": "DP-2", "x": 1920, "y": 0, "width": 3840, "height": 2160, "scale": 2.0,
  "activeWorkspace": {"id": 3, "name": "3"}, "specialWorkspace": {"id": 0, "name": ""}},
 {"id": 2, "name": "DP-3", "disabled": true, "activeWorkspace": {"id": 7, "name": "7"}}
])";

// Windows in no order of their own: on workspace 1 two tiled and two
// floating ones; a terminal on the special workspace; on workspace 3 a
// full-screen game (the newer way of saying so) over a tiled editor; a
// window pinned from workspace 5; and windows that do not show (another
// workspace, the disabled monitor's, unmapped, hidden).
constexpr const char* kClients = R"([
 {"address": "0x1", "mapped": true, "hidden": false, "at": [0, 0], "size": [960, 1080],
  "workspace": {"id": 1, "name": "1"}, "floating": false, "class": "foot", "title": "Left",
  "pid": 11, "pinned": false, "fullscreen": 0, "focusHistoryID": 3},
 {"address": "0x2", "mapped": true, "hidden": false, "at": [960, 0], "size": [960, 1080],
  "workspace": {"id": 1, "name": "1"}, "floating": false, "class": "", "initialClass": "org.example.Mail",
  "title": "Caf\u00e9", "pid": 12, "pinned": false, "fullscreen": 0, "focusHistoryID": 1},
 {"address": "0x3", "mapped": true, "hidden": false, "at": [100.5, 80], "size": [300, 200],
  "workspace": {"id": 1, "name": "1"}, "floating": true, "class": "kv-test-window", "title": "Float old",
  "pid": 13, "pinned": false, "fullscreen": 0, "focusHistoryID": 4},
 {"address": "0x4", "mapped": true, "hidden": false, "at": [150, 120], "size": [300, 200],
  "workspace": {"id": 1, "name": "1"}, "floating": true, "class": "kv-test-window", "title": "Float new",
  "pid": 14, "pinned": false, "fullscreen": 0, "focusHistoryID": 2},
 {"address": "0x5", "mapped": true, "hidden": false, "at": [200, 200], "size": [800, 500],
  "workspace": {"id": -98, "name": "special:term"}, "floating": false, "class": "foot", "title": "Dropdown",
  "pid": 15, "pinned": false, "fullscreen": 0, "focusHistoryID": 0},
 {"address": "0x6", "mapped": true, "hidden": false, "at": [1920, 0], "size": [1920, 1080],
  "workspace": {"id": 3, "name": "3"}, "floating": false, "class": "editor", "title": "Tiled",
  "pid": 16, "pinned": false, "fullscreen": 0, "focusHistoryID": 6},
 {"address": "0x7", "mapped": true, "hidden": false, "at": [1920, 0], "size": [1920, 1080],
  "workspace": {"id": 3, "name": "3"}, "floating": false, "class": "XGame", "title": "Game",
  "pid": 17, "pinned": false, "fullscreen": 2, "focusHistoryID": 5},
 {"address": "0x8", "mapped": true, "hidden": false, "at": [1700, 900], "size": [200, 150],
  "workspace": {"id": 5, "name": "5"}, "floating": true, "class": "mpv", "title": "Pinned",
  "pid": 18, "pinned": true, "fullscreen": false},
 {"address": "0x9", "mapped": true, "hidden": false, "at": [0, 0], "size": [10, 10],
  "workspace": {"id": 2, "name": "2"}, "floating": false, "class": "x", "title": "Elsewhere", "pid": 19},
 {"address": "0xa", "mapped": true, "hidden": false, "at": [0, 0], "size": [10, 10],
  "workspace": {"id": 7, "name": "7"}, "floating": false, "class": "x", "title": "Off", "pid": 20},
 {"address": "0xb", "mapped": false, "hidden": false, "at": [0, 0], "size": [10, 10],
  "workspace": {"id": 1, "name": "1"}, "floating": false, "class": "x", "title": "Unmapped", "pid": 21},
 {"address": "0xc", "mapped": true, "hidden": true, "at": [0, 0], "size": [10, 10],
  "workspace": {"id": 1, "name": "1"}, "floating": false, "class": "x", "title": "Hidden", "pid": 22}
])";

// Of the twelve clients, eight show: 0x9's workspace 2 is active on no monitor, 0xa's workspace 7
// belongs only to the disabled monitor, 0xb is unmapped and 0xc is hidden. The expected order puts
// the special-workspace window first, then the full-screen game, then the floating windows with
// lower focusHistoryID before higher (2 before 4), then the pinned window, and last the tiled
// ones, again by focusHistoryID (1, 3, 6).
TEST(HyprlandClients, VisibleWindowsFrontToBackWithTheirRectangleClassAndTitle) {
  const auto windows = windows_of_hyprland(kClients, kMonitors);
  ASSERT_TRUE(windows);
  struct Expected {
    const char* title;
    double pid, x, y, width, height;
    const char* owner;
  };
  // Café's empty class gives way to its initialClass as owner, and the fractional x of Float old
  // (100.5) is expected to come through unrounded.
  const std::vector<Expected> expected = {
      {"Dropdown", 15, 200, 200, 800, 500, "foot"},
      {"Game", 17, 1920, 0, 1920, 1080, "XGame"},
      {"Float new", 14, 150, 120, 300, 200, "kv-test-window"},
      {"Float old", 13, 100.5, 80, 300, 200, "kv-test-window"},
      {"Pinned", 18, 1700, 900, 200, 150, "mpv"},
      {"Caf\u00e9", 12, 960, 0, 960, 1080, "org.example.Mail"},
      {"Left", 11, 0, 0, 960, 1080, "foot"},
      {"Tiled", 16, 1920, 0, 1920, 1080, "editor"},
  };
  ASSERT_EQ(windows->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const WindowListEntry& w = (*windows)[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.title);
    EXPECT_EQ(w.title, e.title);
    // Every entry is expected on layer 0, whatever its workspace or floating state.
    EXPECT_EQ(w.layer, 0.0);
    EXPECT_EQ(w.owner_pid, e.pid);
    EXPECT_EQ(w.owner_name, e.owner);
    ASSERT_TRUE(w.bounds);
    EXPECT_EQ(w.bounds->x, e.x);
    EXPECT_EQ(w.bounds->y, e.y);
    EXPECT_EQ(w.bounds->width, e.width);
    EXPECT_EQ(w.bounds->height, e.height);
  }
}

TEST(HyprlandClients, AnswersThatAreNotListsGiveNoListAndOddWindowsLackOnlyWhatTheyLack) {
  // In each pair one answer is not a JSON list: it is empty, an object, a truncated list, or one
  // of the plain text replies "ok" and "unknown request". Any one of them is expected to give no
  // list at all.
  for (auto [clients, monitors] : std::vector<std::pair<const char*, const char*>>{
           {"", kMonitors}, {kClients, ""}, {"{}", kMonitors}, {kClients, "{\"id\": 0}"}, {"[", kMonitors},
           {"ok", kMonitors}, {"unknown request", kMonitors}}) {
    // Only the first 20 characters of each answer go into the trace, so the long fixtures stay
    // readable.
    SCOPED_TRACE(std::string(clients).substr(0, 20) + " / " + std::string(monitors).substr(0, 20));
    EXPECT_FALSE(windows_of_hyprland(clients, monitors));
  }
  // A list holding a bare number 5 beside a window with a pid but no size, class or title and a
  // string for y is still expected to give a list, one that passes only_a_bare_window_of with pid
  // 7.
  EXPECT_TRUE(only_a_bare_window_of(windows_of_hyprland(R"([{"workspace": {"id": 1}, "pid": 7, "at": [1, "2"]}, 5])",
                                                     R"([{"activeWorkspace": {"id": 1}}])"), 7));
}

// A request socket of the tests' own that answers as Hyprland does: one
// request a connection, the answer, then it closes. `answers` maps each
// request to its answer; a request with none is read and never answered.
class FakeHyprland {
 public:
  // The path is copied with room left for the terminating zero that addr's zero-initialisation
  // supplies, so a path too long for sun_path is cut short. Bind and listen failures are reported
  // as test failures, but construction goes on.
  FakeHyprland(std::string path, std::map<std::string, std::string> answers)
      : path_(std::move(path)), answers_(std::move(answers)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    // The server thread starts only after the socket listens, so a client connecting right after
    // construction is queued rather than refused.
    thread_ = std::thread([this] { serve(); });
  }
  // stop_ is set before shutdown so that, once accept returns, serve leaves its loop. The thread
  // is joined before close so fd_ is never closed under it, and the file is unlinked so a later
  // FakeHyprland can bind the same path.
  ~FakeHyprland() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  // Returns a copy taken under the lock, because serve appends from its own thread.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  // Serves connections one at a time until accept fails or stop_ is set.
  void serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0 || stop_) break;
      char buf[256];
      // A single read of at most 256 bytes is taken as the whole request, and a failed or empty
      // read records an empty request.
      const ssize_t n = ::read(c, buf, sizeof buf);
      const std::string request(buf, n > 0 ? size_t(n) : 0);
      {
        std::lock_guard lock(mu_);
        requests_.push_back(request);
      }
      // Answers go out in writes of at most 4096 bytes, resuming after partial writes, and closing
      // the connection marks the answer's end.
      if (auto it = answers_.find(request); it != answers_.end()) {
        for (size_t at = 0; at < it->second.size();) {
          const ssize_t w = ::write(c, it->second.data() + at, std::min<size_t>(4096, it->second.size() - at));
          if (w <= 0) break;
          at += size_t(w);
        }
        ::close(c);
      } else {
        // An unanswered connection is kept open rather than closed, so the client sees neither
        // data nor end of stream until the server stops.
        held_.push_back(c);
      }
    }
    for (int c : held_) ::close(c);
  }

  std::string path_;
  std::map<std::string, std::string> answers_;
  int fd_ = -1;
  // Atomic because the destructor writes it from the test thread while serve reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Mutable so the const requests() can lock it.
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
  // Touched only by the serve thread, so it needs no lock.
  std::vector<int> held_;
};

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, and an empty string means
// it failed.
std::string temp_folder() {
  std::string t = (std::filesystem::temp_directory_path() / "kv-hypr-XXXXXX").string();
  return ::mkdtemp(t.data()) ? t : std::string();
}

TEST(HyprlandWindowList, AsksForMonitorsAndClientsAndGivesUpOnAnInstanceThatDoesNotAnswer) {
  const std::string dir = temp_folder();
  ASSERT_FALSE(dir.empty());
  // Larger than one read: every byte up to the close is taken.
  std::string many = "[";
  // Each of the 400 entries is about 140 bytes, some 56,000 in all, so the answer needs at least
  // 14 of the fake's 4096-byte writes. All sit on workspace 1, active on DP-1, and carry no mapped
  // or hidden field, so all 400 are expected to show.
  for (int i = 0; i < 400; ++i)
    many += std::string(i ? "," : "") + R"({"workspace": {"id": 1}, "pid": )" + std::to_string(1000 + i) +
            R"(, "at": [0, 0], "size": [10, 10], "class": "c", "title": "a window with a long title to fill the answer"})";
  many += "]";
  {
    FakeHyprland fake(dir + "/.socket.sock", {{"j/monitors", kMonitors}, {"j/clients", many}});
    const auto windows = HyprlandWindowList(dir + "/.socket.sock").on_screen_windows();
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->size(), 400u);
    // Monitors are expected to be asked for before clients, each on its own connection, since the
    // fake takes one request per connection.
    EXPECT_EQ(fake.requests(), (std::vector<std::string>{"j/monitors", "j/clients"}));
  }
  {
    // Only j/monitors is answered here, so the j/clients connection is held open and the list is
    // expected to give up and return nothing.
    FakeHyprland silent(dir + "/.socket.sock", {{"j/monitors", kMonitors}});
    EXPECT_FALSE(HyprlandWindowList(dir + "/.socket.sock").on_screen_windows());
  }
  EXPECT_FALSE(HyprlandWindowList(dir + "/.socket.sock").on_screen_windows()) << "no instance listens";
  // An empty path is also expected to give no list.
  EXPECT_FALSE(HyprlandWindowList("").on_screen_windows());
  std::filesystem::remove_all(dir);
}

// find_socket is expected to return $XDG_RUNTIME_DIR/hypr/<signature>/.socket.sock only when the
// signature is set and non-empty and a socket listens there.
TEST(HyprlandWindowList, TheSocketIsTheInstancesUnderTheRuntimeFolder) {
  const std::string runtime = temp_folder();
  ASSERT_FALSE(runtime.empty());
  const std::string signature = "abc123_1700000000_42";
  std::filesystem::create_directories(runtime + "/hypr/" + signature);
  const std::string path = runtime + "/hypr/" + signature + "/.socket.sock";
  // Both values are copied into strings before any setenv, which may invalidate pointers returned
  // by getenv, so they can be restored at the end.
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* saved_signature = std::getenv("HYPRLAND_INSTANCE_SIGNATURE");
  const std::string old_runtime = saved_runtime ? saved_runtime : "", old_signature = saved_signature ? saved_signature : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // The last case names the same folder by another route
  // (runtime/hypr/../hypr/abc123_1700000000_42 is runtime/hypr/abc123_1700000000_42), yet it is
  // expected to be refused rather than resolved.
  struct Case {
    const char* signature;
    bool listening;
    bool found;
  } cases[] = {{signature.c_str(), true, true},
               {signature.c_str(), false, false},
               {"", true, false},
               {"../hypr/abc123_1700000000_42", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signature) + (c.listening ? " listening" : " not listening"));
    ::setenv("HYPRLAND_INSTANCE_SIGNATURE", c.signature, 1);
    // An optional, so each case's fake is destroyed and its socket unlinked before the next case
    // binds the same path. Its empty answer map means every request would be held.
    std::optional<FakeHyprland> fake;
    if (c.listening) fake.emplace(path, std::map<std::string, std::string>{});
    EXPECT_EQ(HyprlandWindowList::find_socket(), c.found ? path : "");
  }
  ::unsetenv("HYPRLAND_INSTANCE_SIGNATURE");
  // With the signature unset, no socket is expected, even though the instance's folder is still
  // under the runtime folder.
  EXPECT_EQ(HyprlandWindowList::find_socket(), "");
  // Restores both variables as they were found. The signature was already unset above, so it is
  // set again only if it existed.
  if (saved_runtime) ::setenv("XDG_RUNTIME_DIR", old_runtime.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  if (saved_signature) ::setenv("HYPRLAND_INSTANCE_SIGNATURE", old_signature.c_str(), 1);
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace kv
