// Open at Login in a real session: the autostart entry starts the program
// the user started, the launcher "kestrovin", never the whole program that
// runs behind it.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/app_session.h"
#include "support/files.h"

namespace kv::testing {
namespace {

TEST(LoginItemE2E, OpenAtLoginStartsTheProgramAsTheUserStartedIt) {
  AppSession s({.width = 1920, .two_monitors = false, .scale_factors = "", .program = KV_LAUNCHER_PATH});
  s.start_app(/*wait_for_shortcut=*/false);
  const std::string entry = s.home() + "/.config/autostart/kestrovin.desktop";
  ASSERT_FALSE(std::filesystem::exists(entry));
  s.open_menu();
  // Capture Area, Capture Text (OCR), Pin Area to Screen, Scrolling
  // Capture, Shortcut, Save Folder, Format, Magnifier While Selecting, Open
  // at Login (the separator is skipped).
  s.xdotool({"key", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return std::filesystem::exists(entry); }, 10)) << s.app_log();
  const std::string launcher = std::filesystem::canonical(KV_LAUNCHER_PATH).string();
  EXPECT_NE(read_file(entry).find("\nExec=\"" + launcher + "\"\n"), std::string::npos) << read_file(entry);
  EXPECT_TRUE(s.alive_and_answering());
}

}  // namespace
}  // namespace kv::testing
