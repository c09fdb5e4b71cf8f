// The application under a private headless sway (two outputs, the second
// at scale 2), launched the way the desktop's shortcut launches it, with a
// home of its own; every process it started ends with the test.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/image_codec.h"
#include "support/files.h"
#include "support/wayland_session.h"

namespace kv {

class WaylandAppTest : public ::testing::Test {
 protected:
  WaylandAppTest() {
    char tmpl[] = "/tmp/kv-wayland-home.XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    home_ = tmpl;
    log_ = home_ + "/app.log";
  }
  ~WaylandAppTest() override {
    for (pid_t pid : launched_) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  // Runs `kestrovin` with `args`, its output to the log; its pid.
  pid_t launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KV_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"HOME=" + home_};
    env.insert(env.end(), app_env_.begin(), app_env_.end());
    return session_.spawn_client(argv, env, log_);
  }
  // A launch that ends by itself; its exit status, or -1.
  int launch_and_wait(const std::vector<std::string>& args) {
    const pid_t pid = launch(args);
    int status = 0;
    if (pid <= 0 || !testing::WaylandSession::wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30))
      return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // `kestrovin --capture` as the desktop's shortcut runs it: the first one
  // starts Kestrovin, which stays.
  void press_shortcut() {
    if (app_ <= 0) {
      app_ = launch({"--capture"});
      ASSERT_GT(app_, 0);
      launched_.push_back(app_);
    } else {
      ASSERT_EQ(launch_and_wait({"--capture"}), 0) << log();
    }
  }
  bool app_running() { return app_ > 0 && ::waitpid(app_, nullptr, WNOHANG) == 0; }
  std::string log() const { return testing::read_file(log_); }

  // The next image put on the clipboard (one that differs from `before`;
  // a read that meets the clipboard changing hands is read again); none if
  // none comes.
  std::optional<testing::Decoded> copied_image(const std::optional<std::string>& before = std::nullopt) {
    std::optional<testing::Decoded> image;
    testing::WaylandSession::wait_until(
        [&] {
          const std::optional<std::string> png = session_.clipboard("image/png");
          return png && png != before && (image = testing::decode_png(*png)).has_value();
        },
        20);
    return image;
  }

  testing::WaylandSession session_;
  std::string home_, log_;
  std::vector<std::string> app_env_;  // what the application gets beside HOME
  std::vector<pid_t> launched_;
  pid_t app_ = -1;
};

}  // namespace kv
