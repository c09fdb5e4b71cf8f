// The command line: self-test options and a missing display.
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

TEST(CommandLineE2E, EveryOptionIsAnUnknownFlagForNow) {
  for (const char* opt : {"--", "--OCR-TEST", "--ocr-testx", "--capture-test"}) {
    Outcome r = run(std::string(opt) + " out.png");
    EXPECT_EQ(r.status, 2) << opt;
    EXPECT_EQ(r.err, std::string("unknown flag ") + opt + "\n");
  }
}

TEST(CommandLineE2E, WithoutADisplayTheApplicationSaysWhyAndEnds) {
  Outcome r = run("-v", "env -u DISPLAY");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no X11 display"), std::string::npos) << r.err;
}

}  // namespace
