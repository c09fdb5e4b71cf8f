// The icon set the make-icon mode writes, read back pixel by pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "selftest/probe.h"
#include "selftest/run_command.h"
#include "selftest/temp_folder.h"

namespace kv {
namespace {

using namespace kv::testing;

// Each file name is paired with the side length it must decode to. An @2x name is twice its base
// size, so 32, 256 and 512 each occur twice, and the first test compares those pairs.
const std::vector<std::pair<std::string, uint32_t>> kIcons = {
    {"icon_16x16.png", 16},        {"icon_16x16@2x.png", 32},   {"icon_32x32.png", 32},
    {"icon_32x32@2x.png", 64},     {"icon_128x128.png", 128},   {"icon_128x128@2x.png", 256},
    {"icon_256x256.png", 256},     {"icon_256x256@2x.png", 512}, {"icon_512x512.png", 512},
    {"icon_512x512@2x.png", 1024},
};

// DISPLAY is removed from the child's environment, so the mode runs with no display. An empty
// `cwd` keeps the test's own working folder.
CommandOutcome make_icon(const std::vector<std::string>& args, const std::string& cwd = "") {
  std::vector<std::string> argv{KV_APP_PATH, "--make-icon"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, {"-DISPLAY"}, cwd);
}

// Sorted, so the result compares directly with `names()`, which also sorts.
std::vector<std::string> icon_names() {
  std::vector<std::string> names;
  for (const auto& [name, side] : kIcons) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

class IconSet : public TempFolder {};

TEST_F(IconSet, TenFilesOfTheirSizesInEveryMissingFolderAndSamePixelsForTheSameSize) {
  // The trailing "ignored" argument must change neither the result nor the output.
  const CommandOutcome r = make_icon({path("a/b/c/icons.iconset"), "ignored"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names("a/b/c/icons.iconset"), icon_names());
  std::map<uint32_t, std::vector<uint8_t>> by_side;
  for (const auto& [name, side] : kIcons) {
    SCOPED_TRACE(name);
    const auto icon = decode_file(path("a/b/c/icons.iconset/" + name));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, side);
    EXPECT_EQ(icon->height, side);
    EXPECT_EQ(icon->color_type, 6) << "with alpha: the corners are transparent";
    // `emplace` stores only the first file of each side. A later file of the same side finds the
    // stored pixels and is compared with them byte for byte.
    auto [it, fresh] = by_side.emplace(side, icon->bgra);
    if (!fresh) {
      EXPECT_TRUE(it->second == icon->bgra) << "differs from the other file of " << side << " pixels";
    }
  }
  // New folders get 0777 less the umask.
  struct stat st;
  ASSERT_EQ(stat(path("a/b").c_str(), &st), 0);
  // The umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = umask(0);
  umask(mask);
  // For example, umask 022 requires mode 0755.
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST_F(IconSet, TheDesignAtFullSize) {
  ASSERT_EQ(make_icon({dir.string()}).status, 0);
  const auto icon = decode_file(path("icon_512x512@2x.png"));
  ASSERT_TRUE(icon);
  // Canvas units are pixels here, y up: canvas (x, y) is the pixel whose
  // lower-left corner it is, row 1023 - y.
  auto px = [&](int x, int y) { return pixel_at(*icon, x, 1023 - y); };
  auto is_white = [](Rgba8 c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; };

  EXPECT_TRUE(pixel_is(*icon, 512, 1023 - 512, 255, 92, 84, 1)) << "the red dot in the middle";
  EXPECT_TRUE(pixel_is(*icon, 512, 1023 - 920, 107, 102, 255, 2)) << "the light end of the gradient at the top";
  EXPECT_TRUE(pixel_is(*icon, 512, 1023 - 104, 41, 26, 133, 2)) << "the dark end at the bottom";
  // The four canvas corners and the points (130, 130) and (895, 895), inside the rounded corners'
  // cut, must all be fully transparent.
  for (auto [x, y] : {std::pair{0, 0}, {1023, 1023}, {0, 1023}, {1023, 0}, {130, 130}, {895, 895}})
    EXPECT_EQ(px(x, y).a, 0) << "outside the rounded square at " << x << ", " << y;

  // The lower-left bracket: its outer corner is square (a miter join) and
  // reaches (241, 241); its ends are round and reach (270, 449) and
  // (449, 270).
  EXPECT_TRUE(is_white(px(241, 241))) << "the mitred corner";
  // The pixels just left of and just below the corner are not white, so the corner ends exactly at
  // (241, 241).
  EXPECT_FALSE(is_white(px(240, 241)));
  EXPECT_FALSE(is_white(px(241, 240)));
  for (auto [x, y] : {std::pair{269, 448}, {448, 269}}) EXPECT_GE(px(x, y).r, 250) << "cap tip " << x << ", " << y;
  for (auto [x, y] : {std::pair{269, 450}, {450, 269}}) EXPECT_FALSE(is_white(px(x, y))) << "beyond the cap";
  // These points lie within the stroke's reach of each arm's end but off a round cap, so a red
  // below 200 shows the cap is round.
  for (auto [x, y] : {std::pair{244, 446}, {446, 244}}) EXPECT_LT(px(x, y).r, 200) << "a square cap would cover it";
  // The other three brackets mirror it.
  for (auto [x, y] : {std::pair{782, 241}, {241, 782}, {782, 782}}) EXPECT_TRUE(is_white(px(x, y))) << x << ", " << y;
}

TEST_F(IconSet, EdgesAndStrokesFallOnWholePixelsAtEverySize) {
  ASSERT_EQ(make_icon({dir.string()}).status, 0);
  for (const auto& [name, side] : kIcons) {
    SCOPED_TRACE(name);
    const auto icon = decode_file(path(name));
    ASSERT_TRUE(icon);
    // `unit` is pixels per canvas unit. For side 32 it is 0.03125, giving near = lround(3.125) =
    // 3, far = lround(28.875) = 29 and mid = 16.
    const double unit = side / 1024.0;
    const uint32_t near = static_cast<uint32_t>(std::lround(100 * unit));
    const uint32_t far = static_cast<uint32_t>(std::lround(924 * unit));
    const uint32_t mid = side / 2;
    // The square's four straight edges: a transparent pixel, then an opaque
    // one, nothing half covered.
    EXPECT_EQ(pixel_at(*icon, near - 1, mid).a, 0);
    EXPECT_EQ(pixel_at(*icon, near, mid).a, 255);
    EXPECT_EQ(pixel_at(*icon, far - 1, mid).a, 255);
    EXPECT_EQ(pixel_at(*icon, far, mid).a, 0);
    EXPECT_EQ(pixel_at(*icon, mid, near - 1).a, 0);
    EXPECT_EQ(pixel_at(*icon, mid, near).a, 255);
    EXPECT_EQ(pixel_at(*icon, mid, far - 1).a, 255);
    EXPECT_EQ(pixel_at(*icon, mid, far).a, 0);

    // Across the lower-left bracket's upright arm (canvas y 345): whole
    // white pixels as many as the stroke is wide, the rest of the row the
    // square's own colour.
    const uint32_t row = static_cast<uint32_t>(std::floor(side - 345 * unit));
    // The arm lies left of the middle, so the pixel at mid - 1 is taken as the square's own colour
    // in this row.
    const Rgba8 square = pixel_at(*icon, mid - 1, row);
    // The stroke's 58 canvas units, scaled and rounded, never less than one pixel. Side 16 gives
    // lround(0.906) = 1, and side 1024 gives 58.
    const uint32_t width = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(58 * unit)));
    uint32_t white = 0;
    for (uint32_t x = near; x < mid; ++x) {
      const Rgba8 c = pixel_at(*icon, x, row);
      if (c.r == 255 && c.g == 255 && c.b == 255) {
        ++white;
      } else {
        // Every non-white pixel must match the square's colour within 1 per channel, so any
        // antialiased edge pixel fails here.
        EXPECT_TRUE(std::abs(c.r - square.r) <= 1 && std::abs(c.g - square.g) <= 1 && std::abs(c.b - square.b) <= 1)
            << "half-covered pixel at x " << x << ": " << c.r << "," << c.g << "," << c.b;
      }
    }
    EXPECT_EQ(white, width);
  }
}

TEST_F(IconSet, AnExistingFolderKeepsItsOtherFilesAndAFileInThePathFails) {
  // The folder already holds a file of its own before the icons are written into it.
  write_file(path("set/notes.txt"), "mine");
  EXPECT_EQ(make_icon({path("set")}).status, 0);
  // The ten icons plus notes.txt.
  EXPECT_EQ(names("set").size(), 11u);
  EXPECT_EQ(read_file(path("set/notes.txt")), "mine");

  write_file(path("file"), "not a folder");
  // "file" is a regular file, so "file/icons" cannot become a folder and the mode exits with 1.
  const CommandOutcome r = make_icon({path("file/icons")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "") << "the icon mode prints nothing, not even on failure";
}

TEST_F(IconSet, WithoutAFolderTheFilesGoToTheWorkingFolder) {
  // With no folder argument, the command runs in the temporary folder, so the icons must appear
  // there.
  EXPECT_EQ(make_icon({}, dir.string()).status, 0);
  EXPECT_EQ(names(), icon_names());
}

}  // namespace
}  // namespace kv
