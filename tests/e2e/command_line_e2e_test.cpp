// The command line: self-test options, arguments the application does not
// take, and a display it cannot reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

struct Outcome {
  int status;
  std::string err;
};

Outcome run(const std::string& args, const std::string& env = "") {
  const std::string cmd = env + " " KV_APP_PATH " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  Outcome r{-1, {}};
  char buf[256];
  while (fgets(buf, sizeof buf, p)) r.err += buf;
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(CommandLineE2E, EveryOptionIsAnUnknownFlagForNow) {
  for (const char* opt : {"--", "--OCR-TEST", "--ocr-testx", "--capture-test"}) {
    Outcome r = run(std::string(opt) + " out.png");
    EXPECT_EQ(r.status, 2) << opt;
    EXPECT_EQ(r.err, std::string("unknown flag ") + opt + "\n");
  }
}

TEST(CommandLineE2E, WithoutAReachableDisplayTheApplicationSaysWhyAndEnds) {
  struct Row {
    const char* env;
    const char* why;
  };
  const Row rows[] = {
      {"env -u DISPLAY", "DISPLAY is not set"},
      {"env DISPLAY=", "DISPLAY is not set"},
      // No server there: Qt alone would abort.
      {"env DISPLAY=:9997", "cannot connect to DISPLAY :9997"},
      {"env DISPLAY=no-such-display", "cannot connect to DISPLAY no-such-display"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.env);
    Outcome r = run("-v", row.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("kestrovin: no X11 display: ") + row.why +
                         ". Start Kestrovin inside an X session, or with `make run`, which starts a private one.\n");
  }
}

TEST(CommandLineE2E, ToolkitOptionsDoNotChangeTheApplication) {
  AppSession s;
  // Each would change the application if the toolkit saw it: no tray icon
  // and no shortcut offscreen, another display, mirrored menus.
  s.start_app(/*wait_for_shortcut=*/true, {"-platform", "offscreen", "-display", ":9997", "-reverse"});
  // The menu pops up with its left edge at the pointer, not mirrored.
  s.xdotool({"mousemove", "700", "400"});
  EXPECT_EQ(s.launch_again(), 0);
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.menu().has_value(); }, 5));
  auto m = s.menu();
  EXPECT_NEAR(m->geometry.x, 700, 2);
  EXPECT_NEAR(m->geometry.y, 400, 2);
  s.xdotool({"key", "Escape"});
  EXPECT_FALSE(s.app_exited()) << s.app_log();
}

}  // namespace
}  // namespace kv::testing
