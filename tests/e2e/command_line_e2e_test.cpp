// The command line: what is not a self-test option, and a display the
// application cannot reach. (The self-test modes themselves:
// tests/selftest.) (Arguments it does not take: see the second launch in
// capture_e2e_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

TEST(CommandLineE2E, AnArgumentLikeAnOptionButNoneIsAnUnknownFlag) {
  for (const char* opt : {"--", "--OCR-TEST", "--ocr-testx", "--capture-tests"}) {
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

}  // namespace
