// Items of the tray menu that reach out of the program, chosen from the
// keyboard as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/app_delegate.h"
#include "e2e/app_session.h"
#include "platform/xdg/xdg_open.h"
#include "support/files.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

// The save folder's item opens it with xdg-open; when xdg-open fails, a
// toast says why. Here xdg-open is a stand-in that notes what it was asked
// to open and ends with the status the test gives it.
TEST(StatusMenuE2E, ShowingTheSaveFolderHandsItToXdgOpenAndAFailureShowsWhy) {
  AppSession s;
  const std::string bin = s.home() + "/bin";
  write_file(bin + "/" + kXdgOpen,
             "#!/bin/sh\n"
             "status=$(cat \"$(dirname \"$0\")/status\")\n"
             "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/asked\"\n"
             "exit \"$status\"\n");
  fs::permissions(bin + "/" + kXdgOpen, fs::perms::owner_all);
  s.set_app_environment("PATH=" + bin + ":" + std::getenv("PATH"));
  s.start_app(/*wait_for_shortcut=*/false);

  // Save Folder, then its last item.
  auto show_save_folder = [&] {
    s.open_menu();
    s.xdotool({"key", "Down", "Down", "Down", "Down", "Down", "Down", "Right"});
    s.xdotool({"key", "Down", "Down", "Down", "Return"});
  };
  write_file(bin + "/status", "0\n");
  show_save_folder();
  ASSERT_TRUE(XvfbSession::wait_until([&] { return read_file(bin + "/asked") == s.home() + "/Desktop\n"; }, 10))
      << read_file(bin + "/asked") << s.app_log();

  write_file(bin + "/status", "3\n");
  show_save_folder();
  const std::string expected = open_folder_failure_message(xdg_open_failure_reason(3));
  EXPECT_TRUE(XvfbSession::wait_until(
      [&] {
        auto t = s.toast();
        return t && t->name == expected;
      },
      10))
      << s.app_log();
  EXPECT_EQ(read_file(bin + "/asked"), s.home() + "/Desktop\n" + s.home() + "/Desktop\n");
  EXPECT_TRUE(s.alive_and_answering());
}

}  // namespace
}  // namespace kv::testing
