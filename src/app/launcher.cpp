// The program as the user starts it ("kestrovin"). The capture test runs
// right here, with nothing loaded but the X11 capture and the image
// encoders, so that the command costs what the capture costs; everything
// else (the application and the other self-test modes) is the whole
// program, "kestrovin-app", which takes over this process with the same
// arguments: where the install puts it relative to this program
// (KV_LAUNCHER_TO_APP, e.g. ../libexec/kestrovin), or beside it, as in the
// build folder. Found from this program's own path, never through PATH.
// `kestrovin --capture` with Kestrovin running only asks it to capture.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/capture_coordinator.h"
#include "app/command_line.h"
#include "app/started_program.h"
#include "base/files.h"
#include "base/service.h"
#include "base/text.h"
#include "platform/session_backend.h"
#include "platform/xdg/runtime_folder.h"
#include "selftest/capture_test_run.h"
#include "selftest/self_test_options.h"

namespace {

#ifndef KV_LAUNCHER_TO_APP
#define KV_LAUNCHER_TO_APP "."
#endif

constexpr const char* kWholeProgram = "kestrovin-app";

// `kestrovin --capture` with Kestrovin running: the request goes straight
// to its socket (in the runtime folder, named per user and display as the
// application names it), without loading the whole program. False when
// nobody answered "ok"; the whole program then starts, and asks again or
// runs and captures itself.
bool ask_running_instance_to_capture() {
  const kv::RuntimeFolder folder = kv::open_runtime_folder();
  if (!folder.problem.empty() || folder.path.empty()) return false;
  const std::string path = kv::join_path(folder.path, kv::single_instance_name());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  std::string answer;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, "capture\n", 8, MSG_NOSIGNAL) == 8) {
    // The running instance answers at once from its event loop.
    pollfd p{fd, POLLIN, 0};
    char buf[16];
    while (answer.find('\n') == std::string::npos && poll(&p, 1, 2000) > 0) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      answer.append(buf, size_t(n));
    }
  }
  close(fd);
  return answer == "ok\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == kv::kCaptureTestOption) {
    // The same coordinator as in the application hands the finished capture
    // to the test.
    kv::CaptureCoordinator coordinator;
    kv::Service<kv::CaptureConsumer>::Scoped coordinator_installed{&coordinator};
    return kv::run_capture_test(argc > 2 ? argv[2] : "");
  }
  if (argc > 1 && std::string_view(argv[1]) == kv::kCaptureCommandOption && ask_running_instance_to_capture()) return 0;
  const std::optional<std::string> self = kv::running_executable_path();
  const size_t slash = self ? self->rfind('/') : std::string::npos;
  if (slash == std::string::npos) {
    std::fprintf(stderr, "kestrovin: cannot find %s: this program's own path is unknown\n", kWholeProgram);
    return 1;
  }
  // The whole program reads this to know what the user started (an
  // autostart entry starts the same).
  setenv(kv::kLauncherPathVariable, self->c_str(), 1);
  const std::string folder = self->substr(0, slash + 1);
  const std::string places[] = {
      std::filesystem::path(folder + KV_LAUNCHER_TO_APP + "/").lexically_normal().string(), folder};
  for (const std::string& place : places) {
    const std::string app = place + kWholeProgram;
    execv(app.c_str(), argv);
    // Only a program that is not there sends us on to the next place.
    if (errno != ENOENT) {
      std::fprintf(stderr, "kestrovin: cannot start %s: %s\n", app.c_str(), std::strerror(errno));
      return 1;
    }
  }
  if (places[0] == places[1]) {
    std::fprintf(stderr, "kestrovin: cannot find %s in %s\n", kWholeProgram, folder.c_str());
  } else {
    std::fprintf(stderr, "kestrovin: cannot find %s in %s or %s\n", kWholeProgram, places[0].c_str(), folder.c_str());
  }
  return 1;
}
