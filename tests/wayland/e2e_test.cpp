// The real application in a Wayland session (headless sway, two outputs,
// the first at scale 2), driven the way a user drives it there: the
// desktop's shortcut runs `kestrovin --capture`, keys come through a
// virtual keyboard (wtype), what the outputs show comes back through grim
// and the clipboard through wl-paste; the pointer is the session's virtual
// pointer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture_coordinator.h"
#include "output/image_codec.h"
#include "overlay/editor/frame_geometry.h"
#include "overlay/editor/overlay_state.h"
#include "overlay/draw/draw_overlay.h"
#include "pin/pin_zoom.h"
#include "platform/qt/panel_edge.h"
#include "platform/wayland/wayland_context_menus.h"
#include "support/files.h"
#include "support/portal_bus_session.h"
#include "support/wayland_capture_refusal.h"
#include "support/wayland_input.h"
#include "support/wayland_session.h"
#include "wayland/wayland_app_test.h"
#include "support/word_lines.h"

namespace kv {
namespace {

using testing::Frame;
using testing::PortalBusSession;
using testing::WaylandSession;
namespace fs = std::filesystem;

// A colour as it shows under the overlay's dim layer.
uint32_t dimmed(uint32_t rgb) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16})
    out |= uint32_t(((rgb >> shift) & 0xff) * (1 - kOverlayDimAlpha) + 0.5) << shift;
  return out;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
  return true;
}

// Whether output i's wallpaper around (x, y) changes by a few steps at
// most from pixel to pixel: no line, check or wrap of a band nearby.
bool smooth_at(size_t i, int x, int y) {
  const uint32_t c = WaylandSession::wallpaper_pixel(i, x, y);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (!near(WaylandSession::wallpaper_pixel(i, std::max(x + dx, 0), std::max(y + dy, 0)), c, 12)) return false;
  return true;
}

class WaylandApp : public WaylandAppTest {
 protected:
  // Output i shows what `looks` wants at sample points away from the
  // overlay's hint (its bottom third): a frame, or none when it never did.
  std::optional<Frame> wait_for_output(size_t i, const std::function<bool(uint32_t shown, uint32_t wallpaper)>& looks,
                                       bool smooth_only = false, double timeout = 20) {
    std::optional<Frame> last;
    const bool ok = WaylandSession::wait_until(
        [&] {
          last = session_.grab(i);
          if (!last) return false;
          for (int y = 7; y < last->height * 2 / 3; y += 53)
            for (int x = 3; x < last->width; x += 61)
              if ((!smooth_only || smooth_at(i, x, y)) &&
                  !looks(last->at(x, y), WaylandSession::wallpaper_pixel(i, x, y)))
                return false;
          return true;
        },
        timeout);
    return ok ? last : std::nullopt;
  }
  // Every output frozen and dimmed (only where the wallpaper is smooth when
  // the screenshot is scaled on its way).
  ::testing::AssertionResult overlays_shown() {
    for (size_t i = 0; i < session_.output_count(); ++i)
      if (!wait_for_output(i, [&](uint32_t shown, uint32_t wall) { return near(shown, dimmed(wall), 2); },
                           scaled_screenshot_))
        return ::testing::AssertionFailure() << "output " << i << " is not frozen and dimmed; log:\n" << log();
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult overlays_gone() {
    for (size_t i = 0; i < session_.output_count(); ++i)
      if (!wait_for_output(i, [](uint32_t shown, uint32_t wall) { return shown == wall; }))
        return ::testing::AssertionFailure() << "output " << i << " still covered; log:\n" << log();
    return ::testing::AssertionSuccess();
  }
  // The program still runs and answers the desktop's shortcut: a capture
  // opens and Escape closes it again.
  ::testing::AssertionResult alive_and_answering() {
    if (!app_running()) return ::testing::AssertionFailure() << "the application ended; log:\n" << log();
    // Once a toast of the last capture has gone (the next would freeze it).
    for (size_t i = 0; i < session_.output_count(); ++i)
      if (!WaylandSession::wait_until([&] { return shows_wallpaper(i); }, 20))
        return ::testing::AssertionFailure() << "output " << i << " never showed only its wallpaper; log:\n" << log();
    if (launch_and_wait({"--capture"}) != 0) return ::testing::AssertionFailure() << "no answer; log:\n" << log();
    if (auto shown = overlays_shown(); !shown) return shown;
    session_.wtype({"-k", "Escape"});
    return overlays_gone();
  }
  // Whether output i shows its wallpaper and nothing else.
  bool shows_wallpaper(size_t i) const {
    const std::optional<Frame> f = session_.grab(i);
    if (!f) return false;
    for (int y = 0; y < f->height; ++y)
      for (int x = 0; x < f->width; ++x)
        if (f->at(x, y) != WaylandSession::wallpaper_pixel(i, x, y)) return false;
    return true;
  }
  // The wallpaper of output i as the program's images hold it (B,G,R,A),
  // whole or the part at (x, y, width, height) of its device pixels.
  std::vector<uint8_t> wallpaper_bgra(size_t i) const {
    const auto& o = session_.output(i);
    return wallpaper_bgra(i, 0, 0, o.width, o.height);
  }
  std::vector<uint8_t> wallpaper_bgra(size_t i, int x0, int y0, int width, int height) const {
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) {
        const uint32_t c = WaylandSession::wallpaper_pixel(i, x, y);
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0xff});
      }
    return out;
  }

  // The shortcut, Ctrl+A (the output with the keyboard), Ctrl+C: the
  // clipboard holds exactly `expected`, `width` x `height`, and still does
  // once the overlay has gone, for any number of pastes.
  void copy_whole_output(const std::vector<uint8_t>& expected, int width, int height) {
    press_shortcut();
    ASSERT_TRUE(overlays_shown());
    ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "a", "-m", "ctrl"}));
    ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "c", "-m", "ctrl"}));
    std::optional<std::string> png;
    ASSERT_TRUE(WaylandSession::wait_until([&] { return (png = session_.clipboard("image/png")).has_value(); }, 20))
        << log();
    ASSERT_TRUE(overlays_gone());
    const std::optional<testing::Decoded> copied = testing::decode_png(*png);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->width, uint32_t(width));
    EXPECT_EQ(copied->height, uint32_t(height));
    EXPECT_TRUE(copied->bgra == expected) << "the clipboard holds other pixels than the output's";
    EXPECT_EQ(session_.clipboard("image/png"), png);
  }

  // The PNG file that appears in the save folder (Desktop), decoded once it
  // is whole; none if none comes.
  std::optional<testing::Decoded> saved_png() {
    const fs::path desktop = fs::path(home_) / "Desktop";
    std::optional<fs::path> saved;
    if (!WaylandSession::wait_until(
            [&] {
              std::error_code ec;
              for (const auto& f : fs::directory_iterator(desktop, ec))
                if (f.path().extension() == ".png") saved = f.path();
              return saved.has_value();
            },
            20))
      return std::nullopt;
    std::optional<testing::Decoded> file;
    WaylandSession::wait_until(
        [&] { return (file = testing::decode_png(testing::read_file(saved->string()))).has_value(); }, 10);
    return file;
  }

  // The text on the clipboard once it differs from `before`.
  std::optional<std::string> copied_text(const std::optional<std::string>& before = std::nullopt) {
    std::optional<std::string> text;
    WaylandSession::wait_until(
        [&] {
          text = session_.clipboard("text/plain;charset=utf-8");
          return text && text != before && !text->empty();
        },
        30);
    return text && text != before ? text : std::nullopt;
  }

  // How many windows sway's tree holds.
  int window_count() const {
    const testing::CommandOutcome tree = session_.run({"/usr/bin/swaymsg", "-r", "-t", "get_tree"});
    std::vector<QJsonObject> todo{QJsonDocument::fromJson(QByteArray::fromStdString(tree.out)).object()};
    int count = 0;
    while (!todo.empty()) {
      const QJsonObject node = todo.back();
      todo.pop_back();
      count += node.contains("pid");
      for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(key).toArray()) todo.push_back(child.toObject());
    }
    return count;
  }

  // The text of a pill (a toast, the hint: light on dark, round ends) at
  // `area` of a frame, as the program itself reads text.
  std::string pill_text(const Frame& f, const std::array<int, 4>& area) {
    const auto [x, y, width, height] = area;
    // Inside its round ends; its light letters made black on white (what
    // shows through the pill stays out).
    const int inset_x = height / 4, inset_y = height / 5;
    QImage image(width - 2 * inset_x, height - 2 * inset_y, QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row)
      for (int col = 0; col < image.width(); ++col) {
        const uint32_t c = f.at(x + inset_x + col, y + inset_y + row);
        const bool letter = std::min({c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff}) > 160;
        image.setPixel(col, row, letter ? 0xff000000u : 0xffffffffu);
      }
    const std::string file = home_ + "/pill.png";
    if (!image.save(QString::fromStdString(file))) return "(not saved)";
    std::string text = session_.run({KV_APP_PATH, "--ocr-test", file}, 60).out;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
  }

  // Whether the screenshot of an output may be scaled up and back down on
  // its way (sharp edges then soften).
  bool scaled_screenshot_ = false;
};

TEST_F(WaylandApp, TheShortcutCommandFreezesAndDimsEveryOutputAndEscapeClosesThem) {
  // No Kestrovin runs yet: the command starts it, and it captures.
  press_shortcut();
  ASSERT_TRUE(overlays_shown());
  ASSERT_TRUE(session_.wtype({"-k", "Escape"}));
  ASSERT_TRUE(overlays_gone());
  EXPECT_TRUE(alive_and_answering());
  // Without a tray host it says so, once, and runs on.
  const std::string text = log();
  const std::string said = "no system tray is available";
  ASSERT_NE(text.find(said), std::string::npos) << text;
  EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos) << text;
}

TEST_F(WaylandApp, CopyAndQuickSaveGiveTheOutputsDevicePixels) {
  const std::vector<uint8_t> expected = wallpaper_bgra(0);
  const auto& o = session_.output(0);
  ASSERT_EQ(o.scale, 2) << "the keyboard's output is the scale-2 one";

  // Ctrl+A selects the whole output, Ctrl+C copies it.
  ASSERT_NO_FATAL_FAILURE(copy_whole_output(expected, o.width, o.height));

  // Ctrl+Shift+S writes the same pixels into the save folder.
  ASSERT_TRUE(alive_and_answering());
  press_shortcut();
  ASSERT_TRUE(overlays_shown());
  ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "a", "-m", "ctrl"}));
  ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-M", "shift", "-k", "s", "-m", "shift", "-m", "ctrl"}));
  const std::optional<testing::Decoded> file = saved_png();
  ASSERT_TRUE(file) << log();
  ASSERT_TRUE(overlays_gone());
  EXPECT_TRUE(file->bgra == expected) << "the file holds other pixels than the output's";
  EXPECT_TRUE(alive_and_answering());
}

// What a portal's services need of the session: its display and runtime
// folder, and the desktop's name, which picks the wlroots backend.
std::vector<std::string> portal_environment(const WaylandSession& session) {
  std::vector<std::string> env{"XDG_CURRENT_DESKTOP=sway"};
  for (const std::string& e : session.environment())
    if (!e.starts_with("-")) env.push_back(e);
  return env;
}

// A desktop without the wlroots protocols (GNOME), as
// KESTROVIN_NO_LAYER_SHELL=1 makes sway look: the screen comes through the
// desktop portal's Screenshot (xdg-desktop-portal with its wlroots
// backend on a private session bus), the overlays are windows fullscreen on
// their outputs and the clipboard is the core one.
class WaylandPortalApp : public WaylandApp {
 protected:
  WaylandPortalApp() : bus_(portal_environment(session_)) {
    bus_.start_pipewire(session_.runtime_dir());
    app_env_ = {bus_.client_variable(), "KESTROVIN_NO_LAYER_SHELL=1"};
    // The portal's one picture of all outputs has them all at the largest
    // scale: the scale-1 output's pixels come back through a scaling up.
    scaled_screenshot_ = true;
  }
  PortalBusSession bus_;
};

TEST_F(WaylandPortalApp, ThePortalsScreenshotIsFrozenDimmedAndCopiedExactly) {
  const std::vector<uint8_t> expected = wallpaper_bgra(0);
  const auto& o = session_.output(0);
  ASSERT_NO_FATAL_FAILURE(copy_whole_output(expected, o.width, o.height));
  EXPECT_TRUE(alive_and_answering());
}

// The desktop's GlobalShortcuts portal (a fake one: Debian's portal has
// none): the chosen shortcut is offered as the preferred trigger, and its
// activation starts a capture.
class WaylandShortcutPortalApp : public WaylandApp {
 protected:
  WaylandShortcutPortalApp() {
    bus_.start_fake_portal();
    app_env_ = {bus_.client_variable()};
  }
  PortalBusSession bus_;
};

TEST_F(WaylandShortcutPortalApp, TheChosenShortcutIsOfferedAndItsActivationCaptures) {
  testing::write_file(home_ + "/.config/kestrovin/settings.toml", "hotkey = \"ctrl_shift_2\"\n");
  app_ = launch({});
  ASSERT_GT(app_, 0);
  launched_.push_back(app_);
  ASSERT_TRUE(WaylandSession::wait_until([&] { return bus_.log().find("BindShortcuts\t") != std::string::npos; }, 20))
      << bus_.log() << log();
  const std::vector<std::string> sessions = bus_.sessions();
  ASSERT_EQ(sessions.size(), 1u) << bus_.log();
  EXPECT_NE(bus_.log().find("BindShortcuts\t" + sessions[0] + "\tcapture\tdescription=Capture Area\tpreferred_trigger=CTRL+SHIFT+2\n"),
            std::string::npos)
      << bus_.log();
  // Nothing captures until the desktop says the shortcut was pressed.
  ASSERT_TRUE(bus_.activate(sessions[0], "capture"));
  ASSERT_TRUE(overlays_shown());
  ASSERT_TRUE(session_.wtype({"-k", "Escape"}));
  ASSERT_TRUE(overlays_gone());
  // And again, for each press.
  ASSERT_TRUE(bus_.activate(sessions[0], "capture"));
  ASSERT_TRUE(overlays_shown());
  ASSERT_TRUE(session_.wtype({"-k", "Escape"}));
  ASSERT_TRUE(overlays_gone());
  EXPECT_TRUE(alive_and_answering());
}

// A drag of the pointer selects from the device pixel it was pressed on to
// the one it was let go over; at scale 2 the pointer's half points reach
// the odd device pixels.
TEST_F(WaylandApp, ADragSelectsExactlyTheDevicePixelsBetweenPressAndRelease) {
  struct Case {
    const char* what;
    size_t output;
    double from_x, from_y, to_x, to_y;  // layout points
    int x, y, width, height;            // the output's device pixels
  } cases[] = {
      {"scale 2 from odd pixels", 0, 100.5, 60.5, 220, 140.5, 201, 121, 239, 160},
      {"scale 2 up and left", 0, 400, 300, 310.5, 250, 621, 500, 179, 100},
      {"scale 1", 1, 1100, 200, 1401, 333, 140, 200, 301, 133},
  };
  std::optional<std::string> before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    press_shortcut();
    ASSERT_TRUE(overlays_shown());
    session_.pointer().drag(c.from_x, c.from_y, c.to_x, c.to_y);
    ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "c", "-m", "ctrl"}));
    const std::optional<testing::Decoded> copied = copied_image(before);
    ASSERT_TRUE(copied) << log();
    before = session_.clipboard("image/png");
    ASSERT_TRUE(overlays_gone());
    EXPECT_EQ(copied->width, uint32_t(c.width));
    EXPECT_EQ(copied->height, uint32_t(c.height));
    EXPECT_TRUE(copied->bgra == wallpaper_bgra(c.output, c.x, c.y, c.width, c.height))
        << "the clipboard holds other pixels than the selected ones";
  }
  EXPECT_TRUE(alive_and_answering());
}

// A mark drawn on a selection of the scale-2 output is in the copied
// image, in device pixels, and nothing else of the output changes.
TEST_F(WaylandApp, AMarkDrawnBeforeCopyingIsInTheCopiedDevicePixels) {
  press_shortcut();
  ASSERT_TRUE(overlays_shown());
  // The selection: points (100, 60) to (300, 210), device pixels (200, 120)
  // 400 x 300.
  session_.pointer().drag(100, 60, 300, 210);
  // A rectangle in the fourth colour from points (150, 100) to (250, 170):
  // (100, 80) to (300, 220) in the image's pixels.
  ASSERT_TRUE(session_.wtype({"r4"}));
  session_.pointer().drag(150, 100, 250, 170);
  ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "c", "-m", "ctrl"}));
  const std::optional<testing::Decoded> copied = copied_image();
  ASSERT_TRUE(copied) << log();
  ASSERT_TRUE(overlays_gone());
  ASSERT_EQ(copied->width, 400u);
  ASSERT_EQ(copied->height, 300u);
  const Rgba green = palette_color(3).rgba;
  auto channel = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  auto at = [&](int x, int y, int offset) { return int(copied->bgra[(size_t(y) * copied->width + x) * 4 + offset]); };
  for (auto [x, y] : {std::pair{200, 80}, {200, 220}, {100, 150}, {300, 150}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(at(x, y, 2), channel(green.red), 3);
    EXPECT_NEAR(at(x, y, 1), channel(green.green), 3);
    EXPECT_NEAR(at(x, y, 0), channel(green.blue), 3);
  }
  // Away from the outline the image is the output's own pixels.
  const std::vector<uint8_t> wall = wallpaper_bgra(0, 200, 120, 400, 300);
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool near_outline = x >= 90 && x <= 310 && y >= 70 && y <= 230 && !(x > 110 && x < 290 && y > 90 && y < 210);
      const size_t i = (size_t(y) * 400 + x) * 4;
      if (!near_outline && !std::equal(wall.begin() + i, wall.begin() + i + 4, copied->bgra.begin() + i)) ++changed;
    }
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(alive_and_answering());
}

// What differs from the wallpaper on output i (as `looks` compares a shown
// colour with the wallpaper's) in rows from `from_y` on: its bounding box
// (device pixels), none when nothing does.
std::optional<std::array<int, 4>> changed_area(
    const Frame& f, size_t i, int from_y = 0,
    const std::function<bool(uint32_t, uint32_t)>& looks = [](uint32_t shown, uint32_t wall) { return shown == wall; }) {
  int x0 = f.width, y0 = f.height, x1 = -1, y1 = -1;
  for (int y = from_y; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (!looks(f.at(x, y), WaylandSession::wallpaper_pixel(i, x, y)))
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 < 0) return std::nullopt;
  return std::array<int, 4>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A compositor that will not copy the outputs gets no overlay: the failure
// toast says so where the pointer is, and the program runs on.
TEST_F(WaylandApp, ACaptureTheCompositorRefusesShowsTheFailureToast) {
  testing::WaylandCaptureRefusal refusal(session_);
  app_env_ = {"WAYLAND_DISPLAY=" + refusal.socket()};
  // The pointer low on the first output, away from what the checks below
  // look at (over an overlay, the program's cursor shows in every frame).
  session_.pointer().move_to(480, 500);
  press_shortcut();
  // The toast: the only change on the pointer's output, which is never
  // dimmed. A surface shows whole buffers, so the first frame that has it
  // has all of it (it is up for less than two seconds: a loaded machine may
  // take only a frame or two of it).
  std::optional<Frame> shown;
  std::optional<std::array<int, 4>> toast;
  ASSERT_TRUE(WaylandSession::wait_until(
      [&] {
        shown = session_.grab(0);
        return shown && (toast = changed_area(*shown, 0)).has_value();
      },
      20))
      << log();
  EXPECT_LT((*toast)[3], shown->height / 4) << "more than a toast changed";
  EXPECT_GT((*toast)[1], shown->height / 2) << "a toast shows near the bottom";
  EXPECT_EQ(pill_text(*shown, *toast), kCaptureFailedMessage);

  // The toast goes, nothing else came up; once the compositor copies
  // again, so does the program.
  for (size_t i = 0; i < session_.output_count(); ++i)
    EXPECT_TRUE(WaylandSession::wait_until([&] {
      const std::optional<Frame> f = session_.grab(i);
      return f && !changed_area(*f, i);
    })) << "output " << i << " shows more than its wallpaper";
  refusal.refuse(false);
  EXPECT_TRUE(alive_and_answering());
}

// A pattern no two neighbouring pixels of which are alike, as a PNG file.
std::vector<uint8_t> write_pattern_picture(const std::string& file, int width, int height, uint32_t seed) {
  std::vector<uint8_t> bgra;
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = (uint32_t(x) * 7 + seed) % 251 << 16 | (uint32_t(y) * 5 + seed) % 241 << 8 | uint32_t(x ^ y) % 256;
      image.setPixel(x, y, 0xff000000u | c);
      bgra.insert(bgra.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0xff});
    }
  EXPECT_TRUE(image.save(QString::fromStdString(file)));
  return bgra;
}

// With sway's window list, a click on a window selects exactly its
// rectangle, on either output, the one in front where two overlap.
TEST_F(WaylandApp, AClickOnAWindowSelectsExactlyItsRectangle) {
  struct Case {
    const char* what;
    int scale;
    int x, y;           // layout points
    int width, height;  // device pixels
  } cases[] = {{"scale 2", 2, 150, 100, 600, 400}, {"scale 1", 1, 1300, 300, 500, 300}};
  // Another window partly under each: the click lands on the overlap.
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<pid_t> windows;
  for (const Case& c : cases) {
    const std::string under = std::string("Under at ") + c.what, file = home_ + "/under " + c.what + ".png";
    write_pattern_picture(file, 200 * c.scale, 200 * c.scale, 99);
    const pid_t pid = session_.open_window({KV_TEST_WINDOW_PATH, under, std::to_string(c.scale), "picture", file},
                                           c.x - 100, c.y - 100);
    ASSERT_GT(pid, 0);
    launched_.push_back(pid);
    windows.push_back(pid);
  }
  for (const Case& c : cases) {
    const std::string title = std::string("Pick at ") + c.what, file = home_ + "/" + c.what + ".png";
    pictures.push_back(write_pattern_picture(file, c.width, c.height, uint32_t(c.scale)));
    const pid_t pid =
        session_.open_window({KV_TEST_WINDOW_PATH, title, std::to_string(c.scale), "picture", file}, c.x, c.y);
    ASSERT_GT(pid, 0);
    launched_.push_back(pid);
    windows.push_back(pid);
  }
  std::optional<std::string> before;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const size_t output = c.scale == 2 ? 0 : 1;
    const int corner_x = (c.x - session_.output(output).x) * c.scale, corner_y = c.y * c.scale;
    ASSERT_TRUE(WaylandSession::wait_until([&] {
      const auto f = session_.grab(output);
      const uint8_t* p = pictures[i].data();
      return f && f->at(corner_x, corner_y) == (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    })) << "the window does not show";

    press_shortcut();
    for (size_t o = 0; o < session_.output_count(); ++o)
      ASSERT_TRUE(WaylandSession::wait_until([&] {
        const auto f = session_.grab(o);
        return f && near(f->at(5, 5), dimmed(WaylandSession::wallpaper_pixel(o, 5, 5)), 2);
      })) << "output " << o;
    session_.pointer().move_to(c.x + 20.5, c.y + 20.5);
    session_.pointer().move_to(c.x + 30, c.y + 30);
    session_.pointer().click();
    ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "c", "-m", "ctrl"}));
    const std::optional<testing::Decoded> copied = copied_image(before);
    ASSERT_TRUE(copied) << log();
    before = session_.clipboard("image/png");
    EXPECT_EQ(copied->width, uint32_t(c.width));
    EXPECT_EQ(copied->height, uint32_t(c.height));
    EXPECT_TRUE(copied->bgra == pictures[i]) << "the clipboard holds other pixels than the window's";
  }
  // The windows gone, the program still answers (the pointer low, where
  // the checks do not look: over the overlay its cursor is in the frames).
  session_.pointer().move_to(480, 500);
  for (pid_t pid : windows) ::kill(pid, SIGTERM);
  for (const Case& c : cases)
    for (const std::string& title : {std::string("Pick at ") + c.what, std::string("Under at ") + c.what})
      EXPECT_TRUE(WaylandSession::wait_until([&] { return !session_.window_rect(title); }));
  EXPECT_TRUE(alive_and_answering());
}

// Where the compositor tells no windows (no sway to ask), none is
// highlighted under the pointer and the hint says only to drag.
TEST_F(WaylandApp, WithoutAWindowListNoWindowIsHighlightedAndTheHintSaysToDrag) {
  const std::string file = home_ + "/alone.png";
  const std::vector<uint8_t> picture = write_pattern_picture(file, 600, 400, 5);
  const pid_t window = session_.open_window({KV_TEST_WINDOW_PATH, "Alone", "2", "picture", file}, 150, 100);
  ASSERT_GT(window, 0);
  launched_.push_back(window);
  ASSERT_TRUE(WaylandSession::wait_until([&] {
    const auto f = session_.grab(0);
    return f && f->at(300, 200) == (uint32_t(picture[2]) << 16 | uint32_t(picture[1]) << 8 | picture[0]);
  }));
  app_env_ = {"SWAYSOCK="};
  press_shortcut();
  session_.pointer().move_to(170.5, 120.5);
  session_.pointer().move_to(180, 130);
  // The window stays dimmed like the rest (no highlight), and the hint,
  // the one change below the window, reads as the program's own text.
  const auto dimmed_window = [&](const Frame& f) {
    for (int y = 0; y < 400; y += 7)
      for (int x = y < 120 ? 120 : 0; x < 600; x += 11) {
        const uint8_t* p = picture.data() + (size_t(y) * 600 + size_t(x)) * 4;
        if (!near(f.at(300 + x, 200 + y), dimmed(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]), 2)) return false;
      }
    return true;
  };
  std::optional<Frame> shown, before;
  std::optional<std::array<int, 4>> hint;
  ASSERT_TRUE(WaylandSession::wait_until(
      [&] {
        before = std::move(shown);
        shown = session_.grab(0);
        return shown && before && shown->rgb == before->rgb && dimmed_window(*shown) &&
               (hint = changed_area(*shown, 0, 700, [](uint32_t s, uint32_t w) { return near(s, dimmed(w), 2); }));
      },
      20))
      << log();
  EXPECT_EQ(pill_text(*shown, *hint), hint_text(Tool::None, CaptureIntent::Area, false));
  ASSERT_TRUE(session_.wtype({"-k", "Escape"}));
  ::kill(window, SIGTERM);
  ASSERT_TRUE(WaylandSession::wait_until([&] { return !session_.window_rect("Alone"); }));
  session_.pointer().move_to(480, 500);
  EXPECT_TRUE(alive_and_answering());
}

// Dark lines of text on white, as a PNG file of width x height pixels.
void write_text_picture(const std::string& file, int width, int height, const std::vector<std::string>& lines,
                        int pixel_size) {
  static int argc = 3;
  static char name[] = "wayland_e2e", platform[] = "-platform", offscreen[] = "offscreen";
  static char* argv[] = {name, platform, offscreen, nullptr};
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
  const QImage image = testing::text_lines_picture(width, height, lines, pixel_size);
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
}

// Text read from a window on either output: a drag over it and x put its
// lines on the clipboard.
TEST_F(WaylandApp, TextOfADraggedAreaIsReadOntoTheClipboard) {
  struct Case {
    const char* what;
    int scale;
    int x, y;           // layout points
    int width, height;  // device pixels
    std::vector<std::string> lines;
  } cases[] = {
      {"scale 2", 2, 100, 80, 1400, 400, {"Morning coffee tastes great", "Seven green parrots fly home"}},
      {"scale 1", 1, 1100, 150, 900, 260, {"Quiet rivers carry old boats", "Bright lamps warm the kitchen"}},
  };
  std::optional<std::string> before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = std::string("Text at ") + c.what, file = home_ + "/" + c.what + ".png";
    write_text_picture(file, c.width, c.height, c.lines, c.width / 28);
    const pid_t window =
        session_.open_window({KV_TEST_WINDOW_PATH, title, std::to_string(c.scale), "picture", file}, c.x, c.y);
    ASSERT_GT(window, 0);
    launched_.push_back(window);
    const auto rect = session_.window_rect(title);
    ASSERT_TRUE(rect && (*rect)[0] == c.x && (*rect)[1] == c.y) << "the window is not where it was put";
    // Shown there: its white corner on its output.
    const size_t output = c.scale == 2 ? 0 : 1;
    const int corner_x = (c.x - session_.output(output).x) * c.scale + 2, corner_y = c.y * c.scale + 2;
    ASSERT_TRUE(WaylandSession::wait_until([&] {
      const auto f = session_.grab(output);
      return f && f->at(corner_x, corner_y) == 0xffffff;
    }));

    press_shortcut();
    // Both outputs frozen and dimmed (their top-left corners, away from
    // the window).
    for (size_t i = 0; i < session_.output_count(); ++i)
      ASSERT_TRUE(WaylandSession::wait_until([&] {
        const auto f = session_.grab(i);
        return f && near(f->at(5, 5), dimmed(WaylandSession::wallpaper_pixel(i, 5, 5)), 2);
      })) << "output " << i;
    session_.pointer().drag(c.x + 2, c.y + 2, c.x + c.width / c.scale - 2, c.y + c.height / c.scale - 2);
    ASSERT_TRUE(session_.wtype({"-k", "x"}));
    const std::optional<std::string> text = copied_text(before);
    ASSERT_TRUE(text) << log();
    EXPECT_EQ(*text, c.lines[0] + "\n" + c.lines[1]);
    before = text;
    ::kill(window, SIGTERM);
    ASSERT_TRUE(WaylandSession::wait_until([&] { return !session_.window_rect(title); }));
    ASSERT_TRUE(overlays_gone());
  }
  EXPECT_TRUE(alive_and_answering());
}

// The save dialog (Qt's, on Wayland) opens once the overlay has gone;
// Return takes the proposed name in the save folder, and the file holds
// exactly the selected pixels.
TEST_F(WaylandApp, SaveDialogTakesReturnAndWritesExactlyTheSelectedPixels) {
  const fs::path desktop = fs::path(home_) / "Desktop";
  fs::create_directories(desktop);
  press_shortcut();
  ASSERT_TRUE(overlays_shown());
  session_.pointer().drag(150.5, 100, 400, 230.5);
  ASSERT_TRUE(session_.wtype({"-M", "ctrl", "-k", "s", "-m", "ctrl"}));
  // The dialog: the only window in sway's tree.
  const auto windows = [&] { return window_count(); };
  ASSERT_TRUE(WaylandSession::wait_until([&] { return windows() == 1; }, 20)) << log();
  ASSERT_TRUE(session_.wtype({"-k", "Return"}));
  const std::optional<testing::Decoded> file = saved_png();
  ASSERT_TRUE(file) << log();
  EXPECT_EQ(file->width, 499u);
  EXPECT_EQ(file->height, 261u);
  EXPECT_TRUE(file->bgra == wallpaper_bgra(0, 301, 200, 499, 261)) << "the file holds other pixels";
  EXPECT_TRUE(WaylandSession::wait_until([&] { return windows() == 0; })) << "the dialog stays";
  EXPECT_TRUE(overlays_gone());
  EXPECT_TRUE(alive_and_answering());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Pins in the session: a selection pinned with f is a surface of its own
// over exactly the selected device pixels (here, the output's wallpaper,
// so that wherever the pin goes it shows where it came from).
class WaylandPins : public WaylandApp {
 protected:
  // A device pixel rectangle of one output.
  struct Area {
    size_t output;
    int x, y, width, height;
    friend bool operator==(const Area&, const Area&) = default;
  };
  static std::string text(const Area& a) {
    return "output " + std::to_string(a.output) + " " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
           std::to_string(a.width) + "x" + std::to_string(a.height);
  }
  int scale(size_t output) const { return session_.output(output).scale; }
  // The layout point of device pixel (x, y) of an output.
  double layout_x(size_t output, double x) const { return session_.output(output).x + x / scale(output); }
  double layout_y(size_t output, double y) const { return session_.output(output).y + y / scale(output); }
  // The middle of an area, in layout points.
  std::pair<double, double> middle(const Area& a) const {
    return {layout_x(a.output, a.x + a.width / 2), layout_y(a.output, a.y + a.height / 2)};
  }
  // An area in screen coordinates (points, y up from the first output's
  // bottom edge), and back, its origin and size each rounded to the device
  // pixel as the program does.
  Rect screen_rect(const Area& a) const {
    const double s = scale(a.output), first_height = session_.output(0).height / double(scale(0));
    const double x = layout_x(a.output, a.x), y = layout_y(a.output, a.y);
    return {x, first_height - y - a.height / s, a.width / s, a.height / s};
  }
  Area area_of(size_t output, Rect r) const {
    const double s = scale(output), first_height = session_.output(0).height / double(scale(0));
    const auto& o = session_.output(output);
    return {output, int(std::lround((r.x - o.x) * s)), int(std::lround((first_height - r.y - r.height - o.y) * s)),
            int(std::lround(r.width * s)), int(std::lround(r.height * s))};
  }

  // Captures and pins `area`: a drag over it, then f.
  void pin(const Area& a) {
    press_shortcut();
    ASSERT_TRUE(overlays_shown());
    session_.pointer().drag(layout_x(a.output, a.x), layout_y(a.output, a.y), layout_x(a.output, a.x + a.width),
                            layout_y(a.output, a.y + a.height));
    ASSERT_TRUE(session_.wtype({"-k", "f"}));
  }

  // Where output i shows a pin: the pixels brighter than the wallpaper (its
  // border is white at a quarter over its edge; its shadow only darkens).
  static std::optional<Area> pin_on(const Frame& f, size_t i) {
    const auto box = changed_area(f, i, 0, [](uint32_t shown, uint32_t wall) {
      for (int shift : {0, 8, 16})
        if (int((shown >> shift) & 0xff) > int((wall >> shift) & 0xff) + 2) return false;
      return true;
    });
    if (!box) return std::nullopt;
    return Area{i, (*box)[0], (*box)[1], (*box)[2], (*box)[3]};
  }
  // Waits until output `output` shows a pin that `wanted` takes; the
  // frame and the pin's area.
  std::optional<std::pair<Frame, Area>> wait_for_pin(size_t output, const std::function<bool(const Area&)>& wanted,
                                                    const std::string& what, double timeout = 20) {
    std::optional<Frame> f;
    std::optional<Area> seen;
    const bool ok = WaylandSession::wait_until(
        [&] {
          f = session_.grab(output);
          return f && (seen = pin_on(*f, output)) && wanted(*seen);
        },
        timeout);
    if (!ok) {
      ADD_FAILURE() << "no pin " << what << " (seen: " << (seen ? text(*seen) : "none") << ")\n" << log();
      return std::nullopt;
    }
    dump(*f, *seen);
    return std::pair{*f, *seen};
  }
  std::optional<Frame> wait_for_pin_at(const Area& a) {
    const auto shown = wait_for_pin(a.output, [&](const Area& seen) { return seen == a; }, "at " + text(a));
    return shown ? std::optional<Frame>(shown->first) : std::nullopt;
  }
  // Where KV_DRAW_DUMP names a folder, the pin and what lies around it.
  void dump(const Frame& f, const Area& a) {
    const char* folder = std::getenv("KV_DRAW_DUMP");
    if (!folder || !*folder) return;
    QImage image(f.width, f.height, QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) image.setPixel(x, y, 0xff000000u | f.at(x, y));
    const std::string name = std::string(folder) + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(++dumps_) + ".png";
    image.copy(a.x - 120, a.y - 120, a.width + 240, a.height + 240).save(QString::fromStdString(name));
  }

  // Whether frame `f` shows at `at` the pixels of `from` (an area of the
  // output's wallpaper of the same size) one for one, under the pin's
  // border (one point of white at a quarter); around it only the shadow
  // darkens the wallpaper, and beyond the shadow's margin nothing changes.
  ::testing::AssertionResult shows_one_for_one(const Frame& f, const Area& at, const Area& from) {
    const int s = scale(at.output), border = s;
    const int margin = int(kShadowMargin) * s + s;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const uint32_t got = f.at(x, y), wall = WaylandSession::wallpaper_pixel(at.output, x, y);
        const int px = x - at.x, py = y - at.y;
        if (px >= 0 && py >= 0 && px < at.width && py < at.height) {
          const uint32_t want = WaylandSession::wallpaper_pixel(from.output, from.x + px, from.y + py);
          const int ring = std::min({px, py, at.width - 1 - px, at.height - 1 - py});
          for (int shift : {0, 8, 16}) {
            const int w = (want >> shift) & 0xff, have = (got >> shift) & 0xff;
            const bool ok = ring < border ? std::abs(have - int(w * 0.75 + 255 * 0.25 + 0.5)) <= 1 : have == w;
            if (!ok)
              return ::testing::AssertionFailure() << "pin pixel " << px << "," << py << " is " << std::hex << got
                                                   << ", not from " << want;
          }
          continue;
        }
        const bool near_pin = x >= at.x - margin && x < at.x + at.width + margin && y >= at.y - margin &&
                              y < at.y + at.height + margin;
        for (int shift : {0, 8, 16}) {
          const int w = (wall >> shift) & 0xff, have = (got >> shift) & 0xff;
          if (near_pin ? have > w : have != w)
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << got
                                                 << " over the wallpaper's " << wall;
        }
      }
    return ::testing::AssertionSuccess();
  }

  // Output i shows nothing but its wallpaper (every pin gone), once the
  // pointer has moved off (the compositor shows the cursor of the surface
  // it was over until it moves).
  ::testing::AssertionResult pins_gone(size_t i) {
    park_pointer();
    if (WaylandSession::wait_until([&] { return shows_wallpaper(i); }, 20)) return ::testing::AssertionSuccess();
    if (const auto f = session_.grab(i)) {
      const auto box = changed_area(*f, i);
      if (box) dump(*f, {i, (*box)[0], (*box)[1], (*box)[2], (*box)[3]});
      if (box) return ::testing::AssertionFailure() << "output " << i << " still shows something at " << (*box)[0] << "," << (*box)[1] << " " << (*box)[2] << "x" << (*box)[3];
    }
    return ::testing::AssertionFailure() << "output " << i << " still shows a pin; log:\n" << log();
  }

  // The pin takes the keys when clicked (a click at its middle), and holds
  // them while the pointer stays over it.
  void click_pin(const Area& a) {
    session_.pointer().move_to(middle(a).first, middle(a).second);
    session_.pointer().click();
  }
  // Types `keys` (wtype's arguments) until `done` holds: the pin asks for
  // the keyboard as it is clicked, and a key typed before the compositor
  // has handled that goes elsewhere.
  ::testing::AssertionResult type_until(const std::vector<std::string>& keys, const std::function<bool()>& done) {
    const bool ok = WaylandSession::wait_until(
        [&] { return session_.wtype(keys) && WaylandSession::wait_until(done, 2); }, 30);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the keys did nothing; log:\n" << log();
  }
  // Escape while the pointer is over the pin closes it.
  ::testing::AssertionResult escape_closes(const Area& a) {
    click_pin(a);
    auto closed = type_until({"-k", "Escape"}, [&] { return shows_wallpaper(a.output); });
    park_pointer();
    return closed;
  }
  // The pointer low on the first output, where the checks of a capture do
  // not look (over an overlay, the program's cursor shows in every frame).
  void park_pointer() { session_.pointer().move_to(480, 500); }

  // Opens the pin's context menu with a right click at (x, y) (layout
  // points): its top-left corner is there, and its first row shows.
  void open_menu_at(double x, double y, size_t output) {
    session_.pointer().move_to(x, y);
    session_.pointer().click(BTN_RIGHT);
    const int s = scale(output);
    const int row_x = int((x - session_.output(output).x + 20) * s);
    const int row_y = int((y - session_.output(output).y + kContextMenuPadding + kContextMenuRowHeight / 2) * s);
    std::optional<Frame> f;
    ASSERT_TRUE(WaylandSession::wait_until([&] {
      f = session_.grab(output);
      return f && f->at(row_x, row_y) == 0xfbfbfb;
    })) << "the menu is up";
    dump(*f, {output, row_x - 20 * s, row_y - int(kContextMenuRowHeight / 2 + kContextMenuPadding) * s, 160 * s,
              int(kContextMenuRowHeight * 4 + kContextMenuPadding * 2) * s});
  }
  // The layout point of the middle of row `row` (from 0) of a menu opened
  // at (x, y).
  static std::pair<double, double> menu_row(double x, double y, int row) {
    return {x + 30, y + kContextMenuPadding + kContextMenuRowHeight * (row + 0.5)};
  }

  int dumps_ = 0;
};

TEST_F(WaylandPins, APinCoversItsAreaExactlyShowingItsPixelsOneForOne) {
  const Area cases[] = {
      {0, 301, 200, 499, 261},  // scale 2, odd device pixels
      {1, 140, 200, 301, 133},  // scale 1
  };
  for (const Area& a : cases) {
    SCOPED_TRACE(text(a));
    ASSERT_NO_FATAL_FAILURE(pin(a));
    const std::optional<Frame> f = wait_for_pin_at(a);
    ASSERT_TRUE(f);
    EXPECT_TRUE(shows_one_for_one(*f, a, a));
    ASSERT_TRUE(escape_closes(a));
  }
  EXPECT_TRUE(alive_and_answering());
}

// Pins stay under the overlays: a capture with a pin open shows it frozen
// and dimmed like the rest, and the pin is back once the capture is over.
TEST_F(WaylandPins, APinStaysUnderTheOverlays) {
  const Area a{0, 301, 200, 499, 261};
  ASSERT_NO_FATAL_FAILURE(pin(a));
  ASSERT_TRUE(wait_for_pin_at(a));
  // The pointer on the pin, as it was clicked last.
  session_.pointer().move_to(middle(a).first, middle(a).second);
  session_.pointer().click();
  press_shortcut();
  const int x = a.x + a.width / 3, y = a.y + a.height / 3;
  EXPECT_TRUE(WaylandSession::wait_until([&] {
    const auto f = session_.grab(0);
    return f && near(f->at(x, y), dimmed(WaylandSession::wallpaper_pixel(0, x, y)), 2) &&
           near(f->at(5, 5), dimmed(WaylandSession::wallpaper_pixel(0, 5, 5)), 2);
  })) << "the pin is not dimmed under the overlay";
  ASSERT_TRUE(session_.wtype({"-k", "Escape"}));
  // The pointer away from it: the session's cursor is one clear pixel,
  // but a pixel nonetheless.
  session_.pointer().move_to(900, 500);
  const std::optional<Frame> f = wait_for_pin_at(a);
  ASSERT_TRUE(f);
  EXPECT_TRUE(shows_one_for_one(*f, a, a));
  ASSERT_TRUE(escape_closes(a));
  EXPECT_TRUE(alive_and_answering());
}

// A drag moves the pin by exactly the drag, odd device pixels at scale 2
// included, and it shows its pixels one for one where it lands.
TEST_F(WaylandPins, ADragMovesItByExactlyTheDrag) {
  struct Case {
    Area area;
    double dx, dy;  // points
  } cases[] = {
      {{1, 140, 200, 301, 133}, 53, 31},
      {{0, 301, 200, 499, 261}, 20.5, -15.5},
  };
  for (const Case& c : cases) {
    const Area& a = c.area;
    SCOPED_TRACE(text(a));
    ASSERT_NO_FATAL_FAILURE(pin(a));
    ASSERT_TRUE(wait_for_pin_at(a));
    const auto [x, y] = middle(a);
    session_.pointer().drag(x, y, x + c.dx, y + c.dy);
    const int s = scale(a.output);
    const Area moved{a.output, a.x + int(c.dx * s), a.y + int(c.dy * s), a.width, a.height};
    session_.pointer().move_to(900, 500);
    const std::optional<Frame> f = wait_for_pin_at(moved);
    ASSERT_TRUE(f);
    EXPECT_TRUE(shows_one_for_one(*f, moved, a));
    ASSERT_TRUE(escape_closes(moved));
  }
  EXPECT_TRUE(alive_and_answering());
}

// A pin dragged until its middle is on the other output moves there: it
// keeps its size in points, and the first output no longer shows it.
TEST_F(WaylandPins, APinDraggedOntoTheOtherOutputMovesThere) {
  const Area a{1, 140, 200, 301, 133};
  ASSERT_NO_FATAL_FAILURE(pin(a));
  ASSERT_TRUE(wait_for_pin_at(a));
  const auto [x, y] = middle(a);
  session_.pointer().drag(x, y, x - 600, y + 20, 12);
  const Area there = area_of(0, {screen_rect(a).x - 600, screen_rect(a).y - 20, 301, 133});
  session_.pointer().move_to(900, 500);
  ASSERT_TRUE(wait_for_pin_at(there));
  EXPECT_TRUE(pins_gone(1));
  ASSERT_TRUE(escape_closes(there));
  EXPECT_TRUE(alive_and_answering());
}

// The wheel zooms around the pointer: away from the user larger, towards
// smaller, the point under the pointer staying under it.
TEST_F(WaylandPins, TheWheelZoomsAroundThePointer) {
  const Area a{1, 400, 300, 200, 100};
  ASSERT_NO_FATAL_FAILURE(pin(a));
  ASSERT_TRUE(wait_for_pin_at(a));
  // A quarter across, a third down.
  const double px = layout_x(1, 450), py = layout_y(1, 330);
  session_.pointer().move_to(px, py);
  const Point mouse{px, session_.output(0).height / double(scale(0)) - py};
  const Rect larger = zoomed_pin_frame(screen_rect(a), 200, 100, 1.08, mouse);
  session_.pointer().scroll(-1);
  const Area want = area_of(1, larger);
  EXPECT_EQ(want.width, 216);
  EXPECT_EQ(want.height, 108);
  ASSERT_TRUE(wait_for_pin_at(want));
  session_.pointer().scroll(1);
  const Area smaller = area_of(1, zoomed_pin_frame(larger, 200, 100, 0.92, mouse));
  ASSERT_TRUE(wait_for_pin_at(smaller));
  ASSERT_TRUE(escape_closes(smaller));
  EXPECT_TRUE(alive_and_answering());
}

// After zooms and a drag, Actual Size (from the menu or with Ctrl+0) shows
// the image one pixel per device pixel again, at scale 1 and 2, odd sizes
// included.
TEST_F(WaylandPins, ActualSizeIsOnePixelPerDevicePixelAfterZoomsAndADrag) {
  struct Case {
    const char* what;
    Area area;
    bool from_menu;
  } cases[] = {
      {"scale 1, Ctrl+0", {1, 140, 200, 301, 133}, false},
      {"scale 2, Ctrl+0", {0, 301, 200, 499, 261}, false},
      {"scale 2, the menu", {0, 301, 200, 499, 261}, true},
  };
  for (const Case& c : cases) {
    const Area& a = c.area;
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(pin(a));
    ASSERT_TRUE(wait_for_pin_at(a));
    // Two notches larger and one smaller around an odd place, then a drag
    // by an odd number of device pixels.
    double px = layout_x(a.output, (a.x + a.width / 3) | 1), py = layout_y(a.output, (a.y + a.height / 3) | 1);
    session_.pointer().move_to(px, py);
    Area last = a;
    for (int notches : {-1, -1, 1}) {
      session_.pointer().scroll(notches);
      const auto seen = wait_for_pin(a.output, [&](const Area& s) { return !(s == last); }, "zoomed");
      ASSERT_TRUE(seen);
      last = seen->second;
    }
    session_.pointer().drag(px, py, px + 11.5, py + 7);
    const auto dragged = wait_for_pin(
        a.output,
        [&](const Area& s) { return s.x == last.x + int(11.5 * scale(a.output)) && s.y == last.y + 7 * scale(a.output); },
        "dragged");
    ASSERT_TRUE(dragged);
    px += 11.5, py += 7;
    const auto at_actual_size = [&](const Area& s) { return s.width == a.width && s.height == a.height; };
    if (c.from_menu) {
      ASSERT_NO_FATAL_FAILURE(open_menu_at(px, py, a.output));
      ASSERT_TRUE(session_.wtype({"-k", "Down", "-k", "Down", "-k", "Down", "-k", "Return"}));  // Actual Size
    } else {
      ASSERT_TRUE(type_until({"-M", "ctrl", "-k", "0", "-m", "ctrl"}, [&] {
        const auto f = session_.grab(a.output);
        const auto seen = f ? pin_on(*f, a.output) : std::nullopt;
        return seen && at_actual_size(*seen);
      }));
    }
    // The pointer away: over the pin, the program's cursor shows.
    session_.pointer().move_to(900, 530);
    const auto actual = wait_for_pin(a.output, at_actual_size, "at actual size");
    ASSERT_TRUE(actual);
    EXPECT_TRUE(shows_one_for_one(actual->first, actual->second, a));
    ASSERT_TRUE(escape_closes(actual->second));
  }
  EXPECT_TRUE(alive_and_answering());
}

TEST_F(WaylandPins, CtrlCCopiesTheImage) {
  const Area a{0, 301, 200, 499, 261};
  ASSERT_NO_FATAL_FAILURE(pin(a));
  ASSERT_TRUE(wait_for_pin_at(a));
  click_pin(a);
  ASSERT_TRUE(type_until({"-M", "ctrl", "-k", "c", "-m", "ctrl"},
                         [&] { return session_.clipboard("image/png").has_value(); }));
  const std::optional<testing::Decoded> copied = copied_image();
  ASSERT_TRUE(copied) << log();
  EXPECT_EQ(copied->width, uint32_t(a.width));
  EXPECT_EQ(copied->height, uint32_t(a.height));
  EXPECT_TRUE(copied->bgra == wallpaper_bgra(0, a.x, a.y, a.width, a.height)) << "other pixels than the pin's";
  ASSERT_TRUE(escape_closes(a));
  EXPECT_TRUE(alive_and_answering());
}

// Save… in the context menu, or Ctrl+S, opens the save dialog; Return
// takes the proposed name in the save folder, the file holds the pin's
// image, and the pin stays.
TEST_F(WaylandPins, SaveWritesTheFileAndThePinStays) {
  const fs::path desktop = fs::path(home_) / "Desktop";
  fs::create_directories(desktop);
  struct Case {
    const char* what;
    Area area;
    bool from_menu;
  } cases[] = {
      {"Save… in the context menu, scale 1", {1, 140, 200, 301, 133}, true},
      {"Ctrl+S, scale 2", {0, 301, 200, 499, 261}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Area& a = c.area;
    ASSERT_NO_FATAL_FAILURE(pin(a));
    ASSERT_TRUE(wait_for_pin_at(a));
    const auto [x, y] = middle(a);
    // The dialog: the only window in sway's tree.
    const auto dialog_up = [&] { return window_count() == 1; };
    if (c.from_menu) {
      ASSERT_NO_FATAL_FAILURE(open_menu_at(x, y, a.output));
      ASSERT_TRUE(session_.wtype({"-k", "Down", "-k", "Down", "-k", "Return"}));  // Copy, Save…
      ASSERT_TRUE(WaylandSession::wait_until(dialog_up, 20)) << log();
    } else {
      click_pin(a);
      ASSERT_TRUE(type_until({"-M", "ctrl", "-k", "s", "-m", "ctrl"}, dialog_up));
    }
    ASSERT_TRUE(session_.wtype({"-k", "Return"}));
    const std::optional<testing::Decoded> file = saved_png();
    ASSERT_TRUE(file) << log();
    EXPECT_EQ(file->width, uint32_t(a.width));
    EXPECT_EQ(file->height, uint32_t(a.height));
    EXPECT_TRUE(file->bgra == wallpaper_bgra(a.output, a.x, a.y, a.width, a.height)) << "the file holds other pixels";
    EXPECT_TRUE(WaylandSession::wait_until([&] { return window_count() == 0; })) << "the dialog stays";
    session_.pointer().move_to(900, 530);
    const std::optional<Frame> f = wait_for_pin_at(a);
    ASSERT_TRUE(f);
    EXPECT_TRUE(shows_one_for_one(*f, a, a));
    // A double click closes it still.
    session_.pointer().move_to(x, y);
    session_.pointer().click();
    session_.pointer().click();
    ASSERT_TRUE(pins_gone(a.output));
    fs::remove_all(desktop);
    fs::create_directories(desktop);
  }
  EXPECT_TRUE(alive_and_answering());
}

// A pin has the keys from a click until the pointer leaves it; a window
// clicked then gets them and keeps them (the compositor would hand them
// back to a surface that may still take them).
TEST_F(WaylandPins, AWindowClickedAfterThePinKeepsTheKeyboard) {
  const std::string file = home_ + "/typing.png";
  write_pattern_picture(file, 400, 300, 7);
  // Low on the second output, where the checks of a capture do not look.
  const pid_t window = session_.open_window({KV_TEST_WINDOW_PATH, "Typing", "1", "picture", file}, 1500, 740);
  ASSERT_GT(window, 0);
  launched_.push_back(window);
  // What the window says last of the keyboard, and how many keys it got.
  const auto window_keyboard = [&] {
    bool has = false;
    int keys = 0;
    std::istringstream lines(session_.window_output(window));
    for (std::string line; std::getline(lines, line);) {
      if (line == "keyboard") has = true;
      if (line == "no keyboard") has = false;
      if (line == "key") ++keys;
    }
    return std::pair{has, keys};
  };
  const Area a{0, 301, 200, 499, 261};
  ASSERT_NO_FATAL_FAILURE(pin(a));
  ASSERT_TRUE(wait_for_pin_at(a));
  click_pin(a);
  ASSERT_TRUE(WaylandSession::wait_until([&] { return !window_keyboard().first; })) << "the pin took no keys";
  session_.pointer().move_to(1700, 850);
  session_.pointer().click();
  ASSERT_TRUE(WaylandSession::wait_until([&] { return window_keyboard().first; })) << "the window got no keys";
  // Escape goes to the window, not to the pin, which stays.
  const int keys = window_keyboard().second;
  ASSERT_TRUE(type_until({"-k", "Escape"}, [&] { return window_keyboard().second > keys; }));
  EXPECT_TRUE(window_keyboard().first);
  park_pointer();
  const std::optional<Frame> f = wait_for_pin_at(a);
  ASSERT_TRUE(f);
  EXPECT_TRUE(shows_one_for_one(*f, a, a));
  ASSERT_TRUE(escape_closes(a));
  ::kill(window, SIGTERM);
  ASSERT_TRUE(WaylandSession::wait_until([&] { return !session_.window_rect("Typing"); }));
  EXPECT_TRUE(alive_and_answering());
}

TEST_F(WaylandPins, EveryWayToCloseAPinClosesIt) {
  const Area a{1, 140, 200, 301, 133};
  const auto [x, y] = middle(a);
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"Escape", [&] { ASSERT_TRUE(escape_closes(a)); }},
      {"Ctrl+W",
       [&] {
         click_pin(a);
         ASSERT_TRUE(type_until({"-M", "ctrl", "-k", "w", "-m", "ctrl"}, [&] { return shows_wallpaper(a.output); }));
       }},
      {"a double click",
       [&] {
         session_.pointer().move_to(x, y);
         session_.pointer().click();
         session_.pointer().click();
       }},
      {"Close in the context menu, with the keys",
       [&] {
         ASSERT_NO_FATAL_FAILURE(open_menu_at(x, y, a.output));
         ASSERT_TRUE(session_.wtype({"-k", "Down", "-k", "Down", "-k", "Down", "-k", "Down", "-k", "Return"}));
       }},
      {"Close in the context menu, clicked",
       [&] {
         ASSERT_NO_FATAL_FAILURE(open_menu_at(x, y, a.output));
         const auto [row_x, row_y] = menu_row(x, y, 3);
         session_.pointer().move_to(row_x, row_y);
         session_.pointer().click();
       }},
      // A click elsewhere only closes the menu.
      {"a click beside the menu, then Escape",
       [&] {
         ASSERT_NO_FATAL_FAILURE(open_menu_at(x, y, a.output));
         session_.pointer().move_to(x + 400, y + 300);
         session_.pointer().click();
         const std::optional<Frame> f = wait_for_pin_at(a);
         ASSERT_TRUE(f);
         EXPECT_TRUE(shows_one_for_one(*f, a, a)) << "the menu is still up";
         ASSERT_TRUE(escape_closes(a));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(pin(a));
    ASSERT_TRUE(wait_for_pin_at(a));
    ASSERT_NO_FATAL_FAILURE(c.act());
    ASSERT_TRUE(pins_gone(a.output));
  }
  EXPECT_TRUE(alive_and_answering());
}

}  // namespace
}  // namespace kv
