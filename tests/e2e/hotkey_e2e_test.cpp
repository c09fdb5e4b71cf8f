// The global shortcut in a real X session.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/app_session.h"

extern char** environ;

namespace kv::testing {
namespace {

bool overlay_open(AppSession& s) { return s.overlays().size() == 2; }

TEST(HotkeyE2E, DefaultShortcutOpensTheOverlayAlsoWithNumLock) {
  AppSession s;
  s.start_app();
  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10)) << s.app_log();
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));

  s.xdotool({"key", "Num_Lock"});
  s.xdotool({"key", "super+shift+2"});
  EXPECT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10)) << "with Num Lock on";
  s.xdotool({"key", "Escape"});
  s.xdotool({"key", "Num_Lock"});
}

TEST(HotkeyE2E, ACombinationHeldByAnotherClientGivesTheToast) {
  AppSession s;
  // Another client holds the default combination before Kestrovin starts.
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 8) != "DISPLAY=") env.emplace_back(*e);
  env.push_back("DISPLAY=" + s.x().display());
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  const char* argv[] = {KV_HOLD_KEY_GRAB_PATH, "super+shift", "2", nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  pid_t holder;
  ASSERT_EQ(posix_spawn(&holder, argv[0], &fa, nullptr, const_cast<char**>(argv), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  XvfbSession::wait_until([&] { return false; }, 0.5);  // the grab is in place

  s.start_app(/*wait_for_shortcut=*/false);
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.toast().has_value(); }, 10)) << s.app_log();
  EXPECT_EQ(s.toast()->name, "Shortcut ⇧⌘2 is taken by another app");
  // Near the bottom of a screen, and gone after 1.6 s.
  EXPECT_EQ(s.toast()->geometry.y + s.toast()->geometry.height, 1080 - 80);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return !s.toast().has_value(); }, 4));

  close(in[1]);
  kill(holder, SIGTERM);
  waitpid(holder, nullptr, 0);
}

TEST(HotkeyE2E, AHeldShortcutOpensOneCaptureOnly) {
  AppSession s;
  s.start_app();
  // Held for a second (the server repeats it), the overlay closed with
  // Escape while it is still held: the repeats must not open another.
  s.xdotool({"keydown", "super+shift+2", "sleep", "1.0", "key", "Escape", "sleep", "1.2", "keyup", "2", "keyup",
             "shift", "keyup", "super"});
  XvfbSession::wait_until([&] { return false; }, 0.5);
  EXPECT_TRUE(s.overlays().empty()) << "auto-repeat reopened the overlay";
  s.xdotool({"key", "super+shift+2"});
  EXPECT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10)) << "the next press still works";
}

}  // namespace
}  // namespace kv::testing
