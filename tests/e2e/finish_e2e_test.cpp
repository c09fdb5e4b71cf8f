// Finishing a selection as a user does it: the copied image read back from
// the clipboard, saved files, the save dialog, and the text of a window read
// into the clipboard; on a monitor at scale 1 and one at scale 2.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/app_session.h"
#include "output/image_codec.h"
#include "platform/qt/panel_edge.h"
#include "support/word_lines.h"
#include "ui/texts.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRoot = 0x406080;
constexpr uint32_t kGreen = 0x34c759;  // the palette's fourth colour

// A busy pattern, different at every pixel of a small neighbourhood, so
// that an area off by one pixel anywhere does not compare equal.
std::vector<uint32_t> pattern_picture(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t n = noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      p[static_cast<size_t>(y) * w + x] = (x / 40 + y / 40) % 2 ? n & 0xffffff : (x * 5 & 0xff) << 16 | (y * 3 & 0xff);
    }
  return p;
}

// Dark lines of text on white, drawn with Qt offscreen.
std::vector<uint32_t> text_picture(int w, int h, const std::vector<std::string>& lines, int pixel_size) {
  static int argc = 1;
  static char name[] = "finish_e2e";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
  const QImage image = text_lines_picture(w, h, lines, pixel_size);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int j = 0; j < h; ++j) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(j));
    for (int i = 0; i < w; ++i) out[static_cast<size_t>(j) * w + i] = row[i] & 0xffffff;
  }
  return out;
}

xcb_window_t show_picture(AppSession& s, WindowGeometry g, std::vector<uint32_t> picture) {
  TestWindowSpec spec;
  spec.x = g.x, spec.y = g.y, spec.width = g.width, spec.height = g.height;
  spec.override_redirect = true;  // exactly where asked, no frame
  spec.picture = std::move(picture);
  return s.x().create_window(spec);
}

// Opens the overlay and selects `area` (root pixels) with the mouse.
void select_area(AppSession& s, const WindowGeometry& area) {
  s.open_overlay_at(area.x + area.width / 2, area.y + area.height / 2);
  s.drag(area.x, area.y, area.x + area.width, area.y + area.height);
}

// Presses `keys` and waits for the overlay to go.
void finish_with(AppSession& s, const std::string& keys) {
  s.xdotool({"key", keys});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 10)) << s.app_log();
}

bool toast_says(AppSession& s, const std::string& text) {
  return XvfbSession::wait_until(
      [&] {
        auto t = s.toast();
        return t && t->name == text;
      },
      5);
}

std::string clipboard(AppSession& s, const std::string& target) {
  return s.x().run({"xclip", "-selection", "clipboard", "-t", target, "-o"}, 20).output;
}

// The pixels of a PNG file as 0xRRGGBB, row by row; empty when it is not
// an opaque PNG of the given size.
std::vector<uint32_t> png_rgb(const std::string& bytes, const WindowGeometry& size) {
  const auto d = decode_png(bytes);
  if (!d || static_cast<int>(d->width) != size.width || static_cast<int>(d->height) != size.height) return {};
  std::vector<uint32_t> out(d->bgra.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    if (d->bgra[4 * i + 3] != 255) return {};
    out[i] = uint32_t(d->bgra[4 * i + 2]) << 16 | uint32_t(d->bgra[4 * i + 1]) << 8 | d->bgra[4 * i];
  }
  return out;
}

std::string read_binary(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

::testing::AssertionResult same_pixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                                      int width) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " pixels, not " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure() << "first difference at (" << i % width << ", " << i / width << "): "
                                           << std::hex << got[i] << " instead of " << want[i];
  return ::testing::AssertionSuccess();
}

const std::regex kDefaultName(R"(Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d( \((\d+)\))?\.png)");

// The saved screenshots in `folder` (files being written have other names).
std::set<std::string> saved_names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec))
    if (std::regex_match(e.path().filename().string(), kDefaultName)) names.insert(e.path().filename().string());
  return names;
}

// The save dialog once it is on screen; none when it does not come.
std::optional<AppWindow> save_dialog(AppSession& s) {
  std::optional<AppWindow> dialog;
  XvfbSession::wait_until(
      [&] {
        for (auto& w : s.app_windows())
          if (w.name == "Save Screenshot") dialog = w;
        return dialog.has_value();
      },
      10);
  return dialog;
}

// Two busy pictures, one on each monitor (the right one at scale 2).
struct Desktop {
  explicit Desktop(AppSession& s) {
    s.set_root_color(kRoot);
    show_picture(s, {200, 150, 800, 500}, pattern_picture(800, 500));
    show_picture(s, {2100, 250, 800, 500}, pattern_picture(800, 500));
  }
};

TEST(FinishE2E, CopyPutsExactlyTheSelectedScreenPixelsOnTheClipboard) {
  AppSession s;
  Desktop desktop(s);
  s.start_app();
  struct Case {
    const char* what;
    WindowGeometry area;  // root pixels
    std::string keys;
  } cases[] = {
      {"Ctrl+C at scale 1", {300, 200, 401, 301}, "ctrl+c"},
      {"Return at scale 1", {251, 333, 120, 87}, "Return"},
      {"Ctrl+C at scale 2", {2200, 300, 600, 400}, "ctrl+c"},
      {"Return at scale 2", {2150, 420, 240, 86}, "Return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> screen = s.pixels(c.area);
    select_area(s, c.area);
    finish_with(s, c.keys);
    EXPECT_TRUE(toast_says(s, kCopiedToClipboardMessage));
    EXPECT_TRUE(same_pixels(png_rgb(clipboard(s, "image/png"), c.area), screen, c.area.width));
  }
  EXPECT_TRUE(s.alive_and_answering());
}

// The numbers in the text the application itself reads in an area of the
// screen (its text recognition, as --ocr-test).
std::vector<int> numbers_read(AppSession& s, const WindowGeometry& area, const std::string& name) {
  const std::vector<uint32_t> rgb = s.pixels(area);
  QImage image(area.width, area.height, QImage::Format_RGB32);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) image.setPixel(x, y, 0xff000000 | rgb[static_cast<size_t>(y) * area.width + x]);
  const std::string file = s.home() + "/" + name + ".png";
  image.save(QString::fromStdString(file));
  const std::string text = s.x().run({KV_APP_PATH, "--ocr-test", file}, 30).output;
  static const std::regex kNumber(R"(\d+)");
  std::vector<int> out;
  for (std::sregex_iterator it(text.begin(), text.end(), kNumber), end; it != end; ++it)
    out.push_back(std::stoi(it->str()));
  return out;
}

// At scale 2 the pointer reaches every device pixel, not only every other
// one: a drag from an odd pixel selects from that pixel, and the loupe
// shows the pixel under the pointer with its coordinates.
TEST(FinishE2E, AtScale2ADragFromAnOddDevicePixelSelectsFromThatPixel) {
  AppSession s;
  Desktop desktop(s);
  s.start_app();
  // Root pixels; the right monitor starts at x 1920 (display pixels 231,
  // 251 to 472, 338).
  const WindowGeometry area{2151, 251, 241, 87};
  const int mid_x = 2271, mid_y = 301;  // display pixel (351, 301), point (175.5, 150.5)
  const std::vector<uint32_t> screen = s.pixels(area);
  const uint32_t under_pointer = s.pixel(mid_x, mid_y), left_of_it = s.pixel(mid_x - 1, mid_y);
  ASSERT_NE(under_pointer, s.pixel(mid_x + 1, mid_y + 1));
  s.open_overlay_at(area.x, area.y);
  s.xdotool({"mousemove", std::to_string(area.x), std::to_string(area.y), "mousedown", "1", "mousemove",
             std::to_string(mid_x), std::to_string(mid_y)});
  // The loupe, 24 points right of and below the pointer: its centre cell
  // (56 to 64 points in) is the pixel under the pointer, 16 device pixels
  // a cell.
  const int cell_x = mid_x + 2 * (24 + 60), cell_y = mid_y + 2 * (24 + 60);
  EXPECT_TRUE(s.screen_shows({pixel_near(cell_x, cell_y, under_pointer, 0, "the loupe's centre cell"),
                              pixel_near(cell_x - 16, cell_y, left_of_it, 0, "the cell left of it")}));
  EXPECT_EQ(numbers_read(s, {mid_x + 2 * 26, mid_y + 2 * 152, 128, 40}, "loupe_label"), (std::vector<int>{351, 301}))
      << "the loupe's label, 126 points below its top";
  s.xdotool({"mousemove", std::to_string(area.x + area.width), std::to_string(area.y + area.height), "mouseup", "1"});
  // The size label, 26 points above the selection.
  EXPECT_TRUE(XvfbSession::wait_until(
      [&] { return numbers_read(s, {area.x + 4, area.y - 2 * 26 + 4, 132, 38}, "size_label") == std::vector<int>{241, 87}; },
      5));
  finish_with(s, "ctrl+c");
  EXPECT_TRUE(toast_says(s, "Copied to clipboard"));
  EXPECT_TRUE(same_pixels(png_rgb(clipboard(s, "image/png"), area), screen, area.width));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(FinishE2E, QuickSaveWritesTheDefaultNameAndNumbersASecondFileOfTheSameSecond) {
  AppSession s;
  Desktop desktop(s);
  s.start_app();
  const fs::path folder = fs::path(s.home()) / "Desktop";
  const WindowGeometry area{400, 300, 200, 100};
  const std::vector<uint32_t> screen = s.pixels(area);
  // Saves until two fall into the same second: n saves made within n - 1
  // seconds must have two in one second.
  std::set<std::string> names;
  bool numbered = false;
  for (int save = 0; save < 20 && !numbered; ++save) {
    select_area(s, area);
    finish_with(s, "ctrl+shift+s");
    ASSERT_TRUE(XvfbSession::wait_until([&] { return saved_names(folder).size() == names.size() + 1; }, 10));
    std::string added;
    for (const std::string& name : saved_names(folder))
      if (!names.count(name)) added = name;
    names.insert(added);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(added, m, kDefaultName)) << added;
    EXPECT_TRUE(toast_says(s, "Saved " + added));
    EXPECT_TRUE(same_pixels(png_rgb(read_binary(folder / added), area), screen, area.width)) << added;
    if (m[2].matched) {
      numbered = true;
      EXPECT_EQ(m[2].str(), "2");
      // The first file of that second has the plain name.
      const std::string plain = added.substr(0, added.size() - std::string(" (2).png").size()) + ".png";
      EXPECT_TRUE(names.count(plain)) << plain;
    }
  }
  EXPECT_TRUE(numbered) << "no two saves fell into one second";
  EXPECT_TRUE(s.alive_and_answering());
}

// The user's own window, "Work", at `area` (root pixels).
xcb_window_t open_work_window(AppSession& s, const WindowGeometry& area) {
  TestWindowSpec work;
  work.x = area.x, work.y = area.y, work.width = area.width, work.height = area.height;
  work.rgb = 0xd8e4f0;
  work.title = "Work";
  return s.x().create_window(work);
}

TEST(FinishE2E, SaveDialogWritesTheProposedNameIntoTheSaveFolderThenTheUsersWindowIsActiveAgain) {
  AppSession s;
  s.set_root_color(kRoot);
  const xcb_window_t window = open_work_window(s, {300, 200, 700, 500});
  const fs::path folder = fs::path(s.home()) / "Desktop";
  fs::create_directories(folder);
  s.start_app();
  if (s.x().active_window() != window) s.xdotool({"windowactivate", "--sync", std::to_string(window)});
  ASSERT_EQ(s.x().active_window(), window);

  const WindowGeometry area{400, 300, 300, 200};
  const std::vector<uint32_t> screen = s.pixels(area);
  select_area(s, area);
  s.xdotool({"key", "ctrl+s"});
  const std::optional<AppWindow> dialog = save_dialog(s);
  ASSERT_TRUE(dialog) << s.app_log();
  EXPECT_TRUE(s.overlays().empty()) << "the overlay closes before the dialog opens";
  // The dialog has the keyboard: Return takes the proposed name.
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.x().active_window() == dialog->id; }, 5));
  s.xdotool({"key", "Return"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return saved_names(folder).size() == 1; }, 10)) << s.app_log();
  const std::string name = *saved_names(folder).begin();
  EXPECT_TRUE(toast_says(s, "Saved " + name));
  EXPECT_TRUE(same_pixels(png_rgb(read_binary(folder / name), area), screen, area.width));
  EXPECT_TRUE(XvfbSession::wait_until([&] { return s.x().active_window() == window; }, 5))
      << "the active window is " << std::hex << s.x().active_window().value_or(0);
  EXPECT_TRUE(s.alive_and_answering());
}

// With the save folder missing, the dialog opens in the nearest folder
// above it that exists (here the home folder), never in the folder the
// program was started from: Return saves there.
TEST(FinishE2E, SaveDialogOfAMissingSaveFolderOpensInItsNearestExistingParent) {
  AppSession s;
  s.set_root_color(kRoot);
  const fs::path started_in = fs::path(s.home()) / "started-here";
  fs::create_directories(started_in);
  s.set_app_working_folder(started_in);
  ASSERT_FALSE(fs::exists(fs::path(s.home()) / "Desktop"));  // the save folder
  s.start_app();

  select_area(s, {400, 300, 300, 200});
  s.xdotool({"key", "ctrl+s"});
  const std::optional<AppWindow> dialog = save_dialog(s);
  ASSERT_TRUE(dialog) << s.app_log();
  // The dialog has the keyboard: Return takes the proposed name.
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.x().active_window() == dialog->id; }, 5));
  s.xdotool({"key", "Return"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return saved_names(s.home()).size() == 1; }, 10)) << s.app_log();
  EXPECT_TRUE(toast_says(s, "Saved " + *saved_names(s.home()).begin()));
  EXPECT_TRUE(fs::is_empty(started_in));
  EXPECT_FALSE(fs::exists(fs::path(s.home()) / "Desktop"));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(FinishE2E, TextOfASelectionIsCopiedWithoutTheMarksDrawnOverIt) {
  AppSession s;
  s.set_root_color(kRoot);
  const std::vector<std::string> lines = {"Morning coffee tastes great", "Seven green parrots fly home"};
  struct Case {
    const char* what;
    WindowGeometry window;
  } cases[] = {{"scale 1", {150, 200, 900, 260}}, {"scale 2", {2050, 300, 1400, 400}}};
  for (const Case& c : cases) show_picture(s, c.window, text_picture(c.window.width, c.window.height, lines, c.window.width / 28));
  s.start_app();
  // The recognizer is loaded only when text is first read.
  auto maps_recognizer = [&] {
    std::ifstream maps("/proc/" + std::to_string(s.app_pid()) + "/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return all.find("libtesseract") != std::string::npos && all.find("kestrovin-ocr.so") != std::string::npos;
  };
  EXPECT_FALSE(maps_recognizer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowGeometry& w = c.window;
    select_area(s, w);
    // A text mark in the blank right part; Return commits it, then x reads.
    s.xdotool({"key", "t"});
    s.xdotool({"mousemove", std::to_string(w.x + w.width - 200), std::to_string(w.y + w.height - 60), "click", "1"});
    s.xdotool({"type", "ZEBRA"});
    s.xdotool({"key", "Return"});
    finish_with(s, "x");
    ASSERT_TRUE(toast_says(s, "Copied 2 lines of text")) << s.app_log();
    EXPECT_EQ(clipboard(s, "UTF8_STRING"), lines[0] + "\n" + lines[1]);
    EXPECT_TRUE(maps_recognizer());
  }
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(FinishE2E, MarksDrawnBeforeCopyingAreInTheCopiedImage) {
  AppSession s;
  Desktop desktop(s);
  s.start_app();
  const WindowGeometry area{300, 200, 500, 400};
  const std::vector<uint32_t> screen = s.pixels(area);
  select_area(s, area);
  // A green rectangle from (400, 300) to (600, 450), 3 points wide.
  s.xdotool({"key", "r", "4"});
  s.drag(400, 300, 600, 450);
  finish_with(s, "ctrl+c");
  ASSERT_TRUE(toast_says(s, kCopiedToClipboardMessage));
  const std::vector<uint32_t> copied = png_rgb(clipboard(s, "image/png"), area);
  ASSERT_EQ(copied.size(), screen.size());
  auto at = [&](const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y - area.y) * area.width + (x - area.x)]; };
  for (auto [x, y] : {std::pair{400, 375}, {600, 375}, {500, 300}, {500, 450}})
    EXPECT_TRUE(near_rgb(at(copied, x, y), kGreen, 3)) << x << ", " << y;
  // Away from the outline the screen's pixels are unchanged.
  int changed = 0;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) {
      const bool near_outline = x >= 396 && x <= 604 && y >= 296 && y <= 454 && !(x > 404 && x < 596 && y > 304 && y < 446);
      if (!near_outline && at(copied, x, y) != at(screen, x, y)) ++changed;
    }
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(s.alive_and_answering());
}

// The screen shows `want` in `area`, except for a border of `border`
// pixels lightened by white at a quarter and, as no compositing manager
// runs, the pin's hairline (one pixel darkened by black) just inside it.
::testing::AssertionResult shows_with_border(AppSession& s, const WindowGeometry& area,
                                             const std::vector<uint32_t>& want, int border) {
  const std::vector<uint32_t> got = s.pixels(area);
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "no pixels";
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const size_t i = static_cast<size_t>(y) * area.width + x;
      const int ring = std::min({x, y, area.width - 1 - x, area.height - 1 - y});  // pixels from the edge
      const bool edge = ring < border, hairline = ring == border;
      for (int shift : {0, 8, 16}) {
        const int w = (want[i] >> shift) & 0xff, g = (got[i] >> shift) & 0xff;
        const int expected = edge       ? static_cast<int>(w * 0.75 + 255 * 0.25 + 0.5)
                             : hairline ? static_cast<int>(w * (1 - kEdgeHairlineAlpha) + 0.5)
                                        : w;
        if (std::abs(g - expected) > (edge || hairline ? 1 : 0))
          return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << std::hex << got[i]
                                               << " instead of " << want[i]
                                               << (edge ? " lightened" : hairline ? " darkened" : "");
      }
    }
  return ::testing::AssertionSuccess();
}

TEST(FinishE2E, PinWithFCoversExactlyTheSelectedAreaShowingItsPixels) {
  AppSession s;
  s.set_root_color(kRoot);
  s.start_app();
  struct Case {
    const char* what;
    WindowGeometry picture, area;  // root pixels
    int scale;
  } cases[] = {
      {"scale 1", {200, 150, 800, 500}, {300, 200, 401, 301}, 1},
      {"scale 2", {2100, 250, 800, 500}, {2200, 300, 600, 400}, 2},
      {"scale 2, odd pixels", {2100, 250, 800, 500}, {2151, 301, 601, 401}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const xcb_window_t picture = show_picture(s, c.picture, pattern_picture(c.picture.width, c.picture.height));
    const std::vector<uint32_t> screen = s.pixels(c.area);
    select_area(s, c.area);
    finish_with(s, "f");
    auto pin = [&]() -> std::optional<AppWindow> {
      for (const AppWindow& w : s.app_windows())
        if (!w.override_redirect && w.geometry == c.area) return w;
      return std::nullopt;
    };
    ASSERT_TRUE(XvfbSession::wait_until([&] { return pin().has_value(); }, 10)) << s.app_log();
    // What was selected stays on the screen once the picture beneath is gone.
    s.x().destroy_window(picture);
    EXPECT_TRUE(XvfbSession::wait_until([&] { return shows_with_border(s, c.area, screen, c.scale); }, 5));
    EXPECT_TRUE(shows_with_border(s, c.area, screen, c.scale));
    // The pin has the keyboard: Escape closes it.
    s.xdotool({"key", "Escape"});
    EXPECT_TRUE(XvfbSession::wait_until([&] { return !pin().has_value(); }, 5));
  }
  EXPECT_TRUE(s.alive_and_answering());
}

// A pin takes the keyboard; once it closes, the window that had it before
// has it again: the pin beneath, or the user's window.
TEST(FinishE2E, WhenAPinClosesTheWindowThatHadTheKeyboardHasItAgain) {
  AppSession s;
  s.set_root_color(kRoot);
  const xcb_window_t window = open_work_window(s, {300, 200, 1000, 600});
  s.start_app();
  if (s.x().active_window() != window) s.xdotool({"windowactivate", "--sync", std::to_string(window)});
  ASSERT_EQ(s.x().active_window(), window);
  auto pin_at = [&](const WindowGeometry& area) -> std::optional<AppWindow> {
    for (const AppWindow& w : s.app_windows())
      if (!w.override_redirect && w.geometry == area) return w;
    return std::nullopt;
  };
  auto active_is = [&](xcb_window_t w) {
    return XvfbSession::wait_until([&] { return s.x().active_window() == w; }, 5);
  };
  // Pins the area and waits until the pin has the keyboard.
  auto pin = [&](const WindowGeometry& area) {
    select_area(s, area);
    finish_with(s, "f");
    std::optional<AppWindow> p;
    EXPECT_TRUE(XvfbSession::wait_until([&] { return (p = pin_at(area)).has_value(); }, 10)) << s.app_log();
    EXPECT_TRUE(p && active_is(p->id));
    return p ? p->id : xcb_window_t{0};
  };
  const WindowGeometry first{400, 300, 300, 200}, second{600, 400, 300, 200};

  pin(first);
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return !pin_at(first); }, 5));
  EXPECT_TRUE(active_is(window)) << "one pin: the user's window";

  const xcb_window_t a = pin(first);
  pin(second);
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return !pin_at(second); }, 5));
  EXPECT_TRUE(active_is(a)) << "the pin beneath";
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return !pin_at(first); }, 5));
  EXPECT_TRUE(active_is(window)) << "then the user's window";

  // The window that had it is gone: the pin that had it last.
  const xcb_window_t a2 = pin(first), b2 = pin(second);
  s.xdotool({"windowactivate", "--sync", std::to_string(a2)});
  ASSERT_TRUE(active_is(a2));
  s.x().destroy_window(window);
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return !pin_at(first); }, 5));
  EXPECT_TRUE(active_is(b2)) << "the other pin";
  s.xdotool({"key", "Escape"});
  EXPECT_TRUE(XvfbSession::wait_until([&] { return !pin_at(second); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

}  // namespace
}  // namespace kv::testing
