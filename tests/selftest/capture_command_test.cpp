// The capture test as a command under a private X server: one line and one
// image per display, whatever the toolkit's scale, and a clear failure
// without a display.
#include <gtest/gtest.h>

#include <regex>

#include "selftest/probe.h"
#include "selftest/run_command.h"
#include "selftest/temp_folder.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

using namespace kv::testing;

// Each run starts the built program with --capture-test and one output path, so the tests below
// differ only in the environment they pass and where the image goes.
CommandOutcome capture_test(const std::vector<std::string>& env, const std::string& output) {
  return run_command({KV_APP_PATH, "--capture-test", output}, env, "", 30);
}

// The lines without their times.
std::string without_times(const std::string& out) {
  // Timings vary from run to run, so each " in <digits> ms" that ends a line becomes " in N ms";
  // for example "screen 0: 1280x720 in 17 ms\n" compares as "screen 0: 1280x720 in N ms\n". A
  // number not followed directly by " ms" and a newline stays as it is.
  return std::regex_replace(out, std::regex(" in [0-9]+ ms\n"), " in N ms\n");
}

// A window painted in one colour by the server.
TestWindowSpec painted(int x, int y, int width, int height, uint32_t rgb) {
  TestWindowSpec w;
  // The fields are set one by one with the comma operator; any field of TestWindowSpec not named
  // here keeps the value it was constructed with.
  w.x = x, w.y = y, w.width = width, w.height = height, w.rgb = rgb;
  return w;
}

class CaptureCommand : public TempFolder {};

TEST_F(CaptureCommand, OneLinePerDisplayAndTheFirstDisplaysImageAtEveryScale) {
  XvfbOptions options;
  options.width = 3840;
  options.height = 1080;
  options.two_monitors = true;
  XvfbSession x(options);
  x.create_window(painted(0, 0, 1920, 1080, 0xd02020));
  x.create_window(painted(1920, 0, 1920, 1080, 0x2040e0));

  // Each string is one of Qt's scale variables: no scaling, only the right display at 2, and
  // everything at 2. The expectations below are the same for all three, so the lines and the image
  // stay in device pixels (1920x1080) whatever the factor.
  for (const char* scale : {"QT_SCALE_FACTOR=1", "QT_SCREEN_SCALE_FACTORS=RIGHT=2", "QT_SCALE_FACTOR=2"}) {
    SCOPED_TRACE(scale);
    std::vector<std::string> env = x.environment();
    env.push_back(scale);
    // The scale setting goes into the file name, so each pass writes its own file and a failure
    // shows which setting produced it.
    const std::string out = path(std::string("shot-") + scale + ".png");
    const CommandOutcome r = capture_test(env, out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_times(r.out), "screen 0: 1920x1080 in N ms\nscreen 1: 1920x1080 in N ms\n");
    EXPECT_EQ(r.err, "");
    const auto image = decode_file(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1920u);
    EXPECT_EQ(image->height, 1080u);
    // Both the top-left and the bottom-right corner are the left window's red, so the image covers
    // exactly the first display and none of the second display's blue.
    EXPECT_TRUE(pixel_is(*image, 10, 10, 0xd0, 0x20, 0x20, 0)) << "the left display's window";
    EXPECT_TRUE(pixel_is(*image, 1919, 1079, 0xd0, 0x20, 0x20, 0));
  }
}

TEST_F(CaptureCommand, DisplaysOfDifferentSizesAndAJpegFile) {
  XvfbOptions options;
  options.width = 3000;
  options.height = 1600;
  XvfbSession x(options);
  // A tall main display and a smaller one to its right, its top aligned.
  ASSERT_EQ(x.run({"xrandr", "--setmonitor", "MAIN", "1800/476x1600/423+0+0", "screen"}).exit_code, 0);
  // xrandr's monitor geometry is width/mm x height/mm +x+y: MAIN is 1800x1600 at the origin and
  // SIDE is 1200x900 at x 1800. The second line therefore reports 1200x900, although the root
  // window is 3000x1600.
  ASSERT_EQ(x.run({"xrandr", "--setmonitor", "SIDE", "1200/317x900/238+1800+0", "none"}).exit_code, 0);
  // Only the side display is painted, yet the file checked is the first display's, at 1800x1600.
  x.create_window(painted(1800, 0, 1200, 900, 0x20b040));

  const CommandOutcome r = capture_test(x.environment(), path("main.jpg"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_times(r.out), "screen 0: 1800x1600 in N ms\nscreen 1: 1200x900 in N ms\n");
  // Only the .jpg extension asks for JPEG, and is_jpeg checks the bytes that were actually
  // written.
  EXPECT_TRUE(is_jpeg(read_file(path("main.jpg"))));
  const auto image = decode_file(path("main.jpg"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1800u);
  EXPECT_EQ(image->height, 1600u);
}

TEST_F(CaptureCommand, AFileThatCannotBeWrittenEndsWithOneAfterTheLines) {
  // With default options the session has a single 1280x720 display, which is what the expected
  // line shows.
  XvfbSession x;
  const std::string out = path("no/such/folder/shot.png");
  const CommandOutcome r = capture_test(x.environment(), out);
  // The capture itself succeeds and its line is printed before the write fails. The status 1 and
  // the error therefore come after the timing line, and the message carries the OS error text and
  // its number.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(without_times(r.out), "screen 0: 1280x720 in N ms\n");
  EXPECT_EQ(r.err, "couldn't write " + out + ": No such file or directory (os error 2)\n");
}

// A device takes the image as it is: /dev/null, and standard output (a
// pipe here) after the lines.
TEST_F(CaptureCommand, TheImageGoesIntoADevice) {
  XvfbSession x;
  // After the write, /dev/null is checked to still be a character device, so the program writes
  // into the device rather than putting a new file in its place.
  const CommandOutcome null = capture_test(x.environment(), "/dev/null");
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_EQ(without_times(null.out), "screen 0: 1280x720 in N ms\n");
  EXPECT_EQ(null.err, "");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  const CommandOutcome out = capture_test(x.environment(), "/dev/stdout");
  EXPECT_EQ(out.status, 0) << out.err;
  // Standard output carries both the line and the PNG. The text up to and including the first
  // newline is the line, and the rest must decode as the image. If there were no newline, find
  // would return npos, and npos + 1 wraps to 0, so the line comparison would fail.
  const size_t end_of_line = out.out.find('\n') + 1;
  EXPECT_EQ(without_times(out.out.substr(0, end_of_line)), "screen 0: 1280x720 in N ms\n");
  const auto image = decode_png(out.out.substr(end_of_line));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1280u);
  EXPECT_EQ(image->height, 720u);
  // Neither device target leaves a file in the temporary folder.
  EXPECT_TRUE(names().empty());
}

TEST_F(CaptureCommand, WithoutADisplayItSaysSoAndEndsWithOneAtOnce) {
  struct Case {
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {{"-DISPLAY"}, "no X11 display: DISPLAY is not set\n"},
      {{"DISPLAY="}, "no X11 display: DISPLAY is not set\n"},
      {{"DISPLAY=:9997"}, "no X11 display: cannot connect to DISPLAY :9997\n"},
  };
  // An unset DISPLAY and an empty one give the same message, and a display number with no server
  // behind it gives the connection message. Each fails before any line is printed, so standard
  // output stays empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.front());
    const CommandOutcome r = capture_test(c.env, path("shot.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // No shot.png was written in any of the three cases.
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace kv
