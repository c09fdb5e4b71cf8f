// The program as the user starts it ("kestrovin"). The capture test runs
// right here, with nothing loaded but the X11 capture and the image
// encoders, so that the command costs what the capture costs; everything
// else (the application and the other self-test modes) is the whole
// program beside it, "kestrovin-app", which takes over this process with
// the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/capture_coordinator.h"
#include "base/files.h"
#include "base/service.h"
#include "selftest/capture_test_run.h"
#include "selftest/self_test_options.h"

namespace {

// The whole program: "kestrovin-app" in this program's own folder.
std::optional<std::string> whole_program_path() {
  const std::optional<std::string> self = kv::running_executable_path();
  if (!self) return std::nullopt;
  const size_t slash = self->rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return self->substr(0, slash + 1) + "kestrovin-app";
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
  const std::optional<std::string> app = whole_program_path();
  if (app) execv(app->c_str(), argv);
  std::fprintf(stderr, "kestrovin: cannot start %s: %s\n", app ? app->c_str() : "kestrovin-app",
               std::strerror(app ? errno : ENOENT));
  return 1;
}
