// The self-test modes that need no display, run as the real program: every
// option, output line, exit code and the files they write.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <sys/stat.h>

#include <regex>

#include "platform/qt/fonts.h"
#include "selftest/probe.h"
#include "selftest/run_command.h"
#include "selftest/temp_folder.h"
#include "support/draw_scenes.h"
#include "support/special_files.h"

namespace kv {
namespace {

using namespace kv::testing;

// The given arguments follow the program path. cwd is empty by default; only the run without a
// target folder passes the temporary folder there.
CommandOutcome kestrovin(const std::vector<std::string>& args, const std::string& cwd = "") {
  std::vector<std::string> argv{KV_APP_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  // The modes here need no display, and must not go looking for one.
  return run_command(argv, {"-DISPLAY"}, cwd);
}

class SelfTestCommand : public TempFolder {};

TEST_F(SelfTestCommand, AnythingButAnOptionByteForByteIsAnUnknownFlag) {
  // An option matches only when spelled exactly. A bare or tripled dash, wrong case, an extra
  // character, a missing suffix, a trailing space and a 0xff byte all give status 2, and the
  // argument is echoed as given. Status 2 keeps this apart from the 1 of a failed mode.
  for (const char* option : {"--", "---", "--OCR-TEST", "--ocr-testx", "--ocr", "--Make-Icon", "--render-test2",
                             "--render-overlays", "--capture-test ", "--\xff"}) {
    SCOPED_TRACE(option);
    const CommandOutcome r = kestrovin({option, path("out.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("unknown flag ") + option + "\n");
  }
  // The output path that followed the bad flag is never written.
  EXPECT_TRUE(names().empty());
}

TEST_F(SelfTestCommand, TheProgramHandsEverythingButTheCaptureTestToTheWholeProgramWhereTheInstallPutsIt) {
  // A copy of the program alone in a folder: the capture test is its own,
  // anything else needs "kestrovin-app" where the install puts it, or
  // beside it.
  std::filesystem::create_directories(path("bin"));
  std::filesystem::copy_file(KV_APP_PATH, path("bin/kestrovin"));
  const std::string lonely = path("bin/kestrovin");
  // The expected message builds this location from KV_LAUNCHER_TO_APP, joined to bin/ and
  // normalised, and keeps a trailing slash so that "kestrovin-app" can be appended to it directly.
  const std::string installed = std::filesystem::path(path("bin/" KV_LAUNCHER_TO_APP "/")).lexically_normal();
  // This runs before the install location exists. --render-test needs kestrovin-app, so the lone
  // copy fails with 1 and names both places it looked, the install location first.
  const CommandOutcome other = run_command({lonely, "--render-test", path("render.png")}, {"-DISPLAY"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err, "kestrovin: cannot find kestrovin-app in " + installed + " or " + path("bin/") + "\n");
  // The capture test is handled inside the copy itself, so it gets past the lookup and fails only
  // because there is no display.
  const CommandOutcome capture = run_command({lonely, "--capture-test", path("shot.png")}, {"-DISPLAY"});
  EXPECT_EQ(capture.status, 1);
  EXPECT_EQ(capture.err, "no X11 display: DISPLAY is not set\n");

  // Found where the install puts it, from the program's own path, not PATH.
  const std::string whole = std::filesystem::path(KV_APP_PATH).parent_path() / "kestrovin-app";
  std::filesystem::create_directories(installed);
  // A symlink to the built kestrovin-app is placed at the install location, and PATH points at a
  // folder that does not exist. The render can only succeed by resolving the location from the
  // program's own path.
  std::filesystem::create_symlink(whole, installed + "kestrovin-app");
  const CommandOutcome found =
      run_command({lonely, "--render-test", path("render.png")}, {"-DISPLAY", "PATH=/nonexistent"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_TRUE(std::filesystem::exists(path("render.png")));
  // No kestrovin-app sits beside the copy, so the success above came through the install location.
  EXPECT_FALSE(std::filesystem::exists(path("bin/kestrovin-app")));
}

TEST_F(SelfTestCommand, RenderTestPrintsItsTimeAndWritesTheMarkedPage) {
  // Arguments after the output file are ignored.
  const CommandOutcome r = kestrovin({"--render-test", path("render.png"), "ignored", "arguments"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The time is printed with one decimal and varies, so only its form is matched.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("rendered 1520x880 in [0-9]+\\.[0-9] ms\n"))) << r.out;
  EXPECT_EQ(r.err, "");
  const auto image = decode_file(path("render.png"));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 1520u);
  ASSERT_EQ(image->height, 880u);

  // A point of the page (800 x 500 points) in the image of the selection
  // (20, 20, 760, 440) at scale 2.
  auto at = [](double x, double y) { return std::pair<uint32_t, uint32_t>((x - 20) * 2, (y - 20) * 2); };
  struct Probe {
    const char* what;
    double x, y;
    int r, g, b;
  } probes[] = {
      {"the page", 770, 450, 245, 245, 247},
      {"the dark panel", 300, 200, 51, 64, 89},
      {"red rectangle, left edge", 410, 140, 255, 59, 48},
      {"red arrow, halfway", 327.5, 252.5, 255, 59, 48},
      {"green ellipse, left end", 80, 110, 52, 199, 89},
      {"blue line", 200, 280, 0, 122, 255},
      {"purple pen, between its points 10 and 11", 153.5, 343.35, 175, 82, 222},
      {"red step 1, left of its digit", 712, 60, 255, 59, 48},
      {"yellow step 2, left of its digit", 712, 120, 255, 204, 0},
  };
  // Each probe sits inside one drawn mark and is compared using pixel_near's default arguments.
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    const auto [x, y] = at(p.x, p.y);
    EXPECT_TRUE(pixel_near(*image, x, y, p.r, p.g, p.b));
  }

  // The marker's translucent yellow over the light page.
  const auto [mx, my] = at(530, 210);
  // The marker is blended with the light page, so only the direction of the colour is checked: red
  // and green stay high and blue is pulled down.
  const Rgba8 marker = pixel_at(*image, mx, my);
  EXPECT_GT(marker.r, 230);
  EXPECT_GT(marker.g, 200);
  EXPECT_LT(marker.b, 170) << "yellow over the page";

  // The text mark: red letters in its box.
  int red_pixels = 0;
  // Sampling every half point over the text box visits 40 by 180 positions, and at scale 2 each
  // one is a distinct pixel. More than 200 strongly red pixels shows that the letters were drawn.
  for (double y = 300; y < 320; y += 0.5)
    for (double x = 430; x < 520; x += 0.5) {
      const auto [px, py] = at(x, y);
      const Rgba8 c = pixel_at(*image, px, py);
      red_pixels += c.r > 230 && c.g < 90 && c.b < 90;
    }
  EXPECT_GT(red_pixels, 200) << "\"Check this\" in red";

  // The pixelated strip (415, 120)-(560, 150) hides the dark ink of "Total
  // due: $1,"; the rest of the line to its right keeps it.
  auto darkest = [&](double x0, double x1) {
    // Darkness is the mean of r, g and b, so 255 means white. The minimum over rows 130 to 150
    // finds the darkest ink between x0 and x1.
    int d = 255;
    for (double y = 130; y < 150; y += 0.5)
      for (double x = x0; x < x1; x += 0.5) {
        const auto [px, py] = at(x, y);
        const Rgba8 c = pixel_at(*image, px, py);
        d = std::min(d, (c.r + c.g + c.b) / 3);
      }
    return d;
  };
  // The inner range, 420 to 555, is inset from the strip's edges at 415 and 560 so that the edges
  // are left out. Its darkest mean must stay above 60, while the text to its right reaches below
  // 40.
  EXPECT_GT(darkest(420, 555), 60) << "no ink left inside the pixelated strip";
  EXPECT_LT(darkest(565, 620), 40) << "ink of \"280.00\" beside it";
}

TEST_F(SelfTestCommand, RenderTestWritesJpegByTheExtensionAndReportsAWriteFailureAfterItsLine) {
  const CommandOutcome jpeg = kestrovin({"--render-test", path("render.jpg")});
  EXPECT_EQ(jpeg.status, 0) << jpeg.err;
  EXPECT_TRUE(is_jpeg(read_file(path("render.jpg"))));
  const auto image = decode_file(path("render.jpg"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1520u);
  EXPECT_EQ(image->height, 880u);
  // JPEG shifts colours, so the red rectangle's edge at page (410, 140), which is pixel (780,
  // 240), is compared with a wider tolerance: 40 in the last argument.
  EXPECT_TRUE(pixel_near(*image, (410 - 20) * 2, (140 - 20) * 2, 255, 59, 48, 2, 40));

  const CommandOutcome missing = kestrovin({"--render-test", path("no/such/folder/render.png")});
  // The line is still printed before the write fails. The error message here is only the OS error,
  // with no path.
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(std::regex_match(missing.out, std::regex("rendered 1520x880 in [0-9]+\\.[0-9] ms\n"))) << missing.out;
  EXPECT_EQ(missing.err, "No such file or directory (os error 2)\n");
  // Only the JPEG from the first run is present: the failed write left neither a file nor the
  // missing folders.
  EXPECT_EQ(names(), std::vector<std::string>{"render.jpg"}) << "nothing else written";
}

// A character device or a pipe takes the image as it is and stays what it
// was; a folder and a socket are refused with a reason.
TEST_F(SelfTestCommand, RenderTestWritesIntoDevicesAndPipes) {
  const std::string line = "rendered 1520x880 in [0-9]+\\.[0-9] ms\n";
  const CommandOutcome null = kestrovin({"--render-test", "/dev/null"});
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_TRUE(std::regex_match(null.out, std::regex(line))) << null.out;
  // /dev/null is still a character device after being written, so the program wrote into it rather
  // than replacing it.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // Standard output is a pipe here: the line, then the image.
  const CommandOutcome out = kestrovin({"--render-test", "/dev/stdout"});
  EXPECT_EQ(out.status, 0) << out.err;
  // Standard output holds the line followed by the PNG, split at the first newline as above.
  const size_t end_of_line = out.out.find('\n') + 1;
  EXPECT_TRUE(std::regex_match(out.out.substr(0, end_of_line), std::regex(line))) << out.out.substr(0, 80);
  const auto piped = decode_png(out.out.substr(end_of_line));
  ASSERT_TRUE(piped);
  EXPECT_EQ(piped->width, 1520u);
  EXPECT_EQ(piped->height, 880u);

  // Opening a FIFO for writing waits until a reader has it open, so the PipeReader is opened
  // before the program runs and collects everything written.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  {
    PipeReader reader(path("fifo"));
    const CommandOutcome fifo = kestrovin({"--render-test", path("fifo")});
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    const auto read = decode_png(reader.bytes());
    ASSERT_TRUE(read);
    // The pipe receives the same pixels as standard output did, so the image does not depend on
    // what kind of target it goes to.
    EXPECT_EQ(read->bgra, piped->bgra);
  }
  // The FIFO is still a FIFO afterwards and was not replaced by a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));

  const BoundSocket sock(path("sock"));
  ASSERT_TRUE(sock.ok());
  std::filesystem::create_directory(path("folder"));
  struct Case {
    std::string target, err;
  } refused[] = {{path("sock"), "Is a socket, not a file\n"}, {path("folder"), "Is a directory (os error 21)\n"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.target);
    const CommandOutcome r = kestrovin({"--render-test", c.target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // Only the three prepared entries remain, so nothing was written beside them.
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "folder", "sock"}));
}

// An image argument that is not a regular file (a pipe nobody writes to,
// a device that never ends) is refused at once, never read.
TEST_F(SelfTestCommand, AnImageThatIsNotARegularFileIsRefusedAtOnce) {
  // The FIFO has no writer and /dev/zero never ends, so reading either would not finish. Each must
  // therefore be refused from what kind of file it is, before any read.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(path("out"));
  struct Case {
    std::vector<std::string> args;
    std::string image;
  } cases[] = {
      {{"--ocr-test", path("fifo")}, path("fifo")},
      {{"--ocr-test", "/dev/zero"}, "/dev/zero"},
      {{"--render-overlay", path("out"), path("fifo")}, path("fifo")},
      {{"--render-overlay", path("out"), "/dev/zero"}, "/dev/zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.image);
    std::vector<std::string> argv{KV_APP_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandOutcome r = run_command(argv, {"-DISPLAY"}, "", 30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "couldn't load " + c.image + ": not a regular file\n");
  }
  // No overlay image reaches the out folder for any refused input.
  EXPECT_TRUE(names("out").empty());
}

TEST_F(SelfTestCommand, OverlayScenesOverTheTestPage) {
  // With only a folder given, the scenes are drawn over the built-in test page. That gives four
  // files at twice the page's 800 x 500 points.
  const CommandOutcome r = kestrovin({"--render-overlay", dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(), (std::vector<std::string>{"overlay_hover_action.png", "overlay_pre_select.png",
                                               "overlay_ruler.png", "overlay_selected.png"}));
  for (const std::string& name : names()) {
    const auto image = decode_file(path(name));
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, 1600u) << name;
    EXPECT_EQ(image->height, 1000u) << name;
  }
  // The page's light grey, and the same under the dim layer.
  constexpr int kPage = 245, kDimmed = 142;
  struct Probe {
    const char* scene;
    const char* what;
    double x, y;  // page points
    int r, g, b;
    int tolerance;
  } probes[] = {
      {"selected", "inside the selection: not dimmed", 405, 250, kPage, kPage, 247, 3},
      {"selected", "outside it: dimmed", 100, 400, kDimmed, kDimmed, 143, 3},
      {"selected", "its red rectangle", 410, 120, 255, 59, 48, 12},
      {"selected", "the text being typed", 425, 207, 255, 59, 48, 30},
      {"pre_select", "the highlighted window: not dimmed", 50, 150, kPage, kPage, 247, 3},
      {"pre_select", "beside it: dimmed", 600, 400, kDimmed, kDimmed, 143, 3},
      {"pre_select", "the highlight's blue outline", 40, 150, 0, 122, 255, 40},
      {"ruler", "measuring: nothing dimmed", 600, 400, kPage, kPage, 247, 3},
      {"hover_action", "inside the selection", 420, 320, kPage, kPage, 247, 3},
      {"hover_action", "outside it", 100, 400, kDimmed, kDimmed, 143, 3},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string(p.scene) + ": " + p.what);
    const auto image = decode_file(path(std::string("overlay_") + p.scene + ".png"));
    ASSERT_TRUE(image);
    // Page points times 2 give pixel coordinates, truncated toward zero. Here the page starts at
    // the image origin, with no selection offset.
    EXPECT_TRUE(pixel_near(*image, static_cast<uint32_t>(p.x * 2), static_cast<uint32_t>(p.y * 2), p.r, p.g, p.b, 2,
                           p.tolerance));
  }
}

TEST_F(SelfTestCommand, OverlayScenesOverAnImageFileOfOddSize) {
  // The screenshot has odd sides, 1001 x 701, and the scenes must keep that exact size, neither
  // rounded nor scaled.
  QImage screenshot(1001, 701, QImage::Format_RGB32);
  screenshot.fill(QColor(30, 120, 200));
  ASSERT_TRUE(screenshot.save(QString::fromStdString(path("shot.png"))));
  std::filesystem::create_directory(dir / "out");
  const CommandOutcome r = kestrovin({"--render-overlay", path("out"), path("shot.png")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Over an image file the program writes three scenes: annotate, ruler and window, a different
  // set from the test page's four.
  EXPECT_EQ(names("out"), (std::vector<std::string>{"overlay_annotate.png", "overlay_ruler.png", "overlay_window.png"}));
  for (const std::string& name : names("out")) {
    const auto image = decode_file(path("out/" + name));
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, 1001u) << name;
    EXPECT_EQ(image->height, 701u) << name;
  }
}

TEST_F(SelfTestCommand, OverlayScenesFailWithoutTheirFolderOrImage) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no such folder", {"--render-overlay", path("missing")}, "No such file or directory (os error 2)\n"},
      {"no such image", {"--render-overlay", dir.string(), path("nothing.png")},
       "couldn't load " + path("nothing.png") + "\n"},
      {"an empty image argument", {"--render-overlay", dir.string(), ""}, "couldn't load \n"},
  };
  // An empty image argument is treated as a path that fails to load, so the message ends with
  // nothing after "couldn't load ".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandOutcome r = kestrovin(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(names().empty()) << "the folder is not made and nothing is written";
  }
}

TEST_F(SelfTestCommand, WithoutATargetTheFilesGoToTheWorkingFolder) {
  // With no folder argument the scenes go to the run's working folder, here the temporary folder,
  // as the four test-page files.
  const CommandOutcome r = kestrovin({"--render-overlay"}, dir.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names().size(), 4u);
}

// Lines of text drawn large and dark on white, as a PNG and as a JPEG.
void write_text_images(const std::string& png, const std::string& jpeg, const std::vector<QString>& lines) {
  // Drawing text with QPainter and Qt fonts needs a GUI application, so one is made sure of before
  // painting.
  ensure_gui_application();
  // Each line takes 60 px, plus another 60 px for the margins, and the baselines fall at 70, 130
  // and so on. Two lines give a 180 px high image with baselines at 70 and 130.
  QImage image(900, 60 + 60 * static_cast<int>(lines.size()), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(bold_font(30));
    p.setPen(QColor(20, 20, 20));
    for (size_t i = 0; i < lines.size(); ++i) p.drawText(QPointF(30, 70 + 60 * i), lines[i]);
  }
  ASSERT_TRUE(image.save(QString::fromStdString(png)));
  // The JPEG is saved at quality 95 so that the text survives compression well enough to be read
  // back.
  ASSERT_TRUE(image.save(QString::fromStdString(jpeg), nullptr, 95));
}

TEST_F(SelfTestCommand, OcrTestPrintsTheTextOfAnImageFile) {
  write_text_images(path("text.png"), path("text.jpg"), {"Quarterly report 2024", "Revenue grew by 12 percent"});
  for (const char* name : {"text.png", "text.jpg"}) {
    SCOPED_TRACE(name);
    // Both formats must give back the same two lines exactly, and the trailing argument is
    // ignored.
    const CommandOutcome r = kestrovin({"--ocr-test", path(name), "ignored"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Quarterly report 2024\nRevenue grew by 12 percent\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(SelfTestCommand, OcrTestOfABlankImagePrintsAnEmptyLineAndOfNoImageSaysSo) {
  QImage blank(400, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_TRUE(blank.save(QString::fromStdString(path("blank.png"))));
  // A file named .png that holds text fails to load just like a missing file.
  testing::write_file(path("not-an-image.png"), "just text");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {"blank", {"--ocr-test", path("blank.png")}, 0, "\n", ""},
      {"not an image", {"--ocr-test", path("not-an-image.png")}, 1, "", "couldn't load " + path("not-an-image.png") + "\n"},
      {"missing", {"--ocr-test", path("missing.png")}, 1, "", "couldn't load " + path("missing.png") + "\n"},
      {"no argument", {"--ocr-test"}, 1, "", "couldn't load \n"},
      {"a folder", {"--ocr-test", dir.string()}, 1, "", "couldn't load " + dir.string() + ": not a regular file\n"},
  };
  // A blank image succeeds and prints one empty line. A folder is refused as not a regular file,
  // while the other unreadable inputs give only "couldn't load" and the path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandOutcome r = kestrovin(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(SelfTestCommand, OcrTestPrintsNothingButItsOwnMessages) {
  // Broken files and missing language data make libpng and Tesseract talk
  // on standard error; the command says only what it says.
  write_text_images(path("text.png"), path("text.jpg"), {"Quarterly report 2024"});
  const std::string png = testing::read_file(path("text.png"));
  // A PNG cut to its first third ends in the middle of its data.
  testing::write_file(path("cut.png"), png.substr(0, png.size() / 3));
  std::string damaged = png;
  const size_t idat = damaged.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // Flipping the first byte after the IDAT chunk type corrupts the compressed stream while the
  // header stays intact, so decoding begins and then fails.
  damaged[idat + 4] = static_cast<char>(damaged[idat + 4] ^ 0xff);  // the compressed data's first byte
  testing::write_file(path("damaged.png"), damaged);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> env;
    int status;
    std::string out, err;
  } cases[] = {
      {"a cut file", path("cut.png"), {}, 1, "", "couldn't load " + path("cut.png") + "\n"},
      {"damaged pixel data", path("damaged.png"), {}, 1, "", "couldn't load " + path("damaged.png") + "\n"},
      {"no language data", path("text.png"), {"TESSDATA_PREFIX=" + path("nowhere")}, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> env = c.env;
    env.push_back("-DISPLAY");
    // The "no language data" row points TESSDATA_PREFIX at a folder that does not exist. The run
    // fails with 1 and both streams stay empty.
    const CommandOutcome r = run_command({KV_APP_PATH, "--ocr-test", c.file}, env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(SelfTestCommand, OcrTestWithoutTheTextReaderBesideTheProgramSaysSo) {
  // The program and the whole program copied alone into a folder: the
  // text reader module is not beside them. Other modes do not need it.
  const std::filesystem::path built = std::filesystem::path(KV_APP_PATH).parent_path();
  std::filesystem::copy_file(KV_APP_PATH, path("kestrovin"));
  // Only the two programs are copied, so the text reader module is missing from the folder while
  // kestrovin-app is present.
  std::filesystem::copy_file(built / "kestrovin-app", path("kestrovin-app"));
  write_text_images(path("text.png"), path("text.jpg"), {"Quarterly report 2024"});
  const CommandOutcome r = run_command({path("kestrovin"), "--ocr-test", path("text.png")}, {"-DISPLAY"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The missing module is named by its file, kestrovin-ocr.so, and nothing is printed on standard
  // output.
  EXPECT_EQ(r.err, "Text recognition isn't installed: kestrovin-ocr.so is missing\n");
  // The render test run from the same folder still succeeds, so only the OCR mode depends on the
  // module.
  const CommandOutcome render = run_command({path("kestrovin"), "--render-test", path("render.png")}, {"-DISPLAY"});
  EXPECT_EQ(render.status, 0) << render.err;
}

}  // namespace
}  // namespace kv
