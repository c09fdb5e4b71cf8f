// Pins on a real X server with a window manager: two monitors side by side,
// the right one at scale 2 (a private Xvfb with openbox). Pins are made
// directly and used the way a user would, with xdotool; what they show is
// read back from the screen, what they copy with xclip.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/service.h"
#include "output/image_codec.h"
#include "pin/pin.h"
#include "pin/pin_list.h"
#include "pin/pin_testing.h"
#include "pin/pin_zoom.h"
#include "platform/qt/panel_edge.h"
#include "platform/qt/qt_active_window.h"
#include "platform/qt/qt_context_menus.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_pasteboard.h"
#include "platform/qt/qt_save_panel.h"
#include "platform/qt/qt_screens.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/when_modal_up.h"
#include "support/xvfb_session.h"
#include "ui/texts.h"
#include "ui/toast.h"

namespace kv {
namespace {

using namespace kv::testing;
namespace fs = std::filesystem;

// One X server and one Qt application on it for the whole suite.
struct Desktop {
  XvfbSession session{[] {
    XvfbOptions o;
    o.width = 3840;
    o.height = 1080;
    o.two_monitors = true;
    o.window_manager = true;
    return o;
  }()};
  std::unique_ptr<QApplication> app;
  Desktop() {
    session.export_for_qt("RIGHT=2");
    static int argc = 1;
    static char name[] = "pin_x11_test", *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
};

// A monitor: its area in Qt's points, where it starts in root pixels, and
// its scale.
struct Monitor {
  QRect points;
  QPoint native_origin;
  int scale;
};
const Monitor kLeft{{0, 0, 1920, 1080}, {0, 0}, 1};
const Monitor kRight{{1920, 0, 960, 540}, {1920, 0}, 2};

// A frame `points` (Qt's top-left points) on `m`, in screen coordinates.
Rect frame_on(const Monitor& m, QRect points) { return screen_rect_from_qt(QRectF(points.translated(m.points.topLeft()))); }

// Where a frame given in Qt's points on `m` lies in root pixels.
WindowGeometry native(const Monitor& m, QRect points) {
  return {m.native_origin.x() + points.x() * m.scale, m.native_origin.y() + points.y() * m.scale,
          points.width() * m.scale, points.height() * m.scale};
}

// Where a window of `frame` (screen coordinates) lies in root pixels: its
// origin and its size each rounded to the device pixel of the monitor that
// holds its top-left corner, half away from zero.
WindowGeometry device_pixels(Rect frame) {
  const QRectF q = qt_rect_from_screen(frame);
  const Monitor& m = q.x() >= kRight.points.x() ? kRight : kLeft;
  auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  return {m.native_origin.x() + whole((q.x() - m.points.x()) * m.scale),
          m.native_origin.y() + whole((q.y() - m.points.y()) * m.scale), whole(q.width() * m.scale),
          whole(q.height() * m.scale)};
}

class PinX11 : public TempHome {
 protected:
  static void SetUpTestSuite() { desktop = new Desktop; }
  static void TearDownTestSuite() {
    desktop->app.reset();
    delete desktop;
  }
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_NE(QGuiApplication::platformName(), "offscreen");
    // The layout the tests count on.
    const std::vector<QScreen*> screens = ordered_qt_screens();
    ASSERT_EQ(screens.size(), 2u);
    ASSERT_EQ(screens[0]->geometry(), kLeft.points);
    ASSERT_EQ(screens[1]->geometry(), kRight.points);
    ASSERT_EQ(screens[1]->devicePixelRatio(), 2);
    reset_pins_for_testing();
  }
  void TearDown() override {
    hide_toast();
    reset_pins_for_testing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TempHome::TearDown();
  }

  XvfbSession& x() { return desktop->session; }

  // Lets Qt run until `condition` holds.
  static bool settle_until(const std::function<bool()>& condition, double seconds = 5) {
    return XvfbSession::wait_until(
        [&] {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
          return condition();
        },
        seconds);
  }
  // Runs a command while our event loop keeps answering the X server.
  CommandResult run(const std::vector<std::string>& argv) {
    auto done = std::async(std::launch::async, [&] { return x().run(argv, 20); });
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done.get();
  }
  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(run(args).exit_code, 0);
  }
  void point_at(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

  // The open pin's window, if it is open.
  static Panel* pin_window(uint64_t id) {
    auto list = pin_list_slot().borrow("pin list");
    if (list.value())
      for (const PinEntry& e : *list)
        if (e.pin_id == id) return e.window.get();
    return nullptr;
  }
  static QWidget* widget_of(uint64_t id) {
    Panel* w = pin_window(id);
    return w ? static_cast<QtPanel*>(w)->widget() : nullptr;
  }
  WindowGeometry geometry_of(uint64_t id) {
    QWidget* w = widget_of(id);
    return w ? x().client_geometry(static_cast<xcb_window_t>(w->winId())) : WindowGeometry{};
  }
  bool viewable(QWidget* w) {
    xcb_connection_t* c = x().connection();
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(w->winId())),
                                              nullptr);
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return v;
  }
  // Makes a pin; answers its id once its window is on screen where it
  // was put, with the keyboard.
  uint64_t pin(ImageRef image, Rect frame, double scale) {
    create_pin(std::move(image), frame, scale);
    const uint64_t id = open_pin_ids().back();
    EXPECT_TRUE(settle_until([&] {
      QWidget* w = widget_of(id);
      return viewable(w) && w->isActiveWindow() && geometry_of(id) == device_pixels(frame) &&
             pin_window(id)->frame() == frame;
    })) << "pin " << id << " on screen where it was put, with the keyboard";
    return id;
  }
  // What a window manager sends when the user closes a window (its close
  // button or key).
  void ask_window_manager_close(QWidget* w) {
    xcb_connection_t* c = x().connection();
    auto atom = [&](const char* n) {
      auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(n)), n), nullptr);
      const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
      free(r);
      return a;
    };
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = static_cast<xcb_window_t>(w->winId());
    m.type = atom("WM_PROTOCOLS");
    m.data.data32[0] = atom("WM_DELETE_WINDOW");
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    x().sync();
  }
  // Gone from the registry and from the screen (or already freed).
  bool closed(uint64_t id, QPointer<QWidget> widget) {
    return settle_until([&] { return !pin_window(id) && (widget.isNull() || !viewable(widget)); });
  }
  std::string toast() {
    const std::string* m = current_toast_message();
    return m ? *m : "";
  }
  // Opens the pin's context menu with a right click at root pixel (x, y).
  void open_menu_at(int x, int y) {
    point_at(x, y);
    xdotool({"click", "3"});
    ASSERT_TRUE(settle_until([] { return QApplication::activePopupWidget() != nullptr; })) << "the menu is up";
  }

  static inline Desktop* desktop = nullptr;
  QtDispatch dispatch;
  Service<Dispatch>::Scoped s1{&dispatch};
  SteadyClock clock;
  Service<Clock>::Scoped s2{&clock};
  QtTimers timers;
  Service<Timers>::Scoped s3{&timers};
  QtScreens screens;
  Service<Screens>::Scoped s4{&screens};
  QtPanelFactory panels;
  Service<PanelFactory>::Scoped s5{&panels};
  QtPasteboard pasteboard;
  Service<Pasteboard>::Scoped s6{&pasteboard};
  QtSavePanel save_panel;
  Service<SavePanel>::Scoped s7{&save_panel};
  QtActiveWindow active_window;
  Service<ActiveWindow>::Scoped s8{&active_window};
  QtContextMenus context_menus;
  Service<ContextMenus>::Scoped s9{&context_menus};
};

// Four flat quarters, red, green, blue and grey: easy to find again however
// the pin is stretched.
uint32_t quarters(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  const bool right = x >= w / 2, lower = y >= h / 2;
  if (!right && !lower) return 0xffd02020u;
  if (right && !lower) return 0xff20c040u;
  if (!right) return 0xff2040e0u;
  return 0xff808080u;
}

// Whether the screen shows `image` 1:1 in `area`, with the pin's border
// (`border` pixels of white at a quarter) over its edge and, as no
// compositing manager runs here, the edge's hairline (one pixel of black)
// just inside the border.
::testing::AssertionResult shows(XvfbSession& x, const WindowGeometry& area, const ImageRef& image, int border) {
  const std::vector<uint32_t> screen = x.root_pixels(area);
  if (screen.size() != size_t(image->width()) * image->height()) return ::testing::AssertionFailure() << "no pixels";
  for (int y = 0; y < area.height; ++y)
    for (int px = 0; px < area.width; ++px) {
      const uint8_t* s = image->bytes() + size_t(y) * image->bytes_per_row() + size_t(px) * 4;
      const uint32_t got = screen[size_t(y) * area.width + px];
      const int ring = std::min({px, y, area.width - 1 - px, area.height - 1 - y});  // pixels from the edge
      const bool edge = ring < border, hairline = ring == border;
      for (int c = 0; c < 3; ++c) {
        const int want = edge       ? int(s[c] * 0.75 + 255 * 0.25 + 0.5)
                         : hairline ? int(s[c] * (1 - kEdgeHairlineAlpha) + 0.5)
                                    : s[c];
        const int have = (got >> (8 * c)) & 0xff;
        if (std::abs(have - want) > (edge || hairline ? 1 : 0))
          return ::testing::AssertionFailure() << "pixel " << px << "," << y << " is " << std::hex << got;
      }
    }
  return ::testing::AssertionSuccess();
}

TEST_F(PinX11, APinCoversItsFrameAndShowsItsPixelsOneForOne) {
  struct Case {
    const char* name;
    const Monitor& monitor;
    QRect points;
  } cases[] = {
      {"scale 1", kLeft, {300, 200, 160, 90}},
      {"scale 2", kRight, {100, 150, 160, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int s = c.monitor.scale;
    const ImageRef image = make_image(160 * s, 90 * s, [](uint32_t x, uint32_t y) { return busy_pixel(x, y); });
    const uint64_t id = pin(image, frame_on(c.monitor, c.points), s);
    const WindowGeometry want = native(c.monitor, c.points);
    EXPECT_EQ(geometry_of(id), want);
    EXPECT_TRUE(settle_until([&] { return shows(x(), want, image, s); }));
    EXPECT_TRUE(shows(x(), want, image, s));
  }
}

TEST_F(PinX11, ADragMovesIt) {
  const ImageRef image = make_image(200, 100, busy_pixel);
  const uint64_t id = pin(image, frame_on(kLeft, {400, 300, 200, 100}), 1);
  point_at(450, 330);
  xdotool({"mousedown", "1"});
  for (int i = 1; i <= 5; ++i) point_at(450 + 30 * i, 330 + 16 * i);
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(settle_until([&] { return geometry_of(id) == WindowGeometry{550, 380, 200, 100}; }))
      << geometry_of(id).x << "," << geometry_of(id).y;
  EXPECT_TRUE(settle_until([&] { return shows(x(), {550, 380, 200, 100}, image, 1); }));
}

TEST_F(PinX11, TheWheelZoomsAroundThePointer) {
  const ImageRef image = make_image(200, 100, [](uint32_t x, uint32_t y) { return quarters(x, y, 200, 100); });
  const uint64_t id = pin(image, frame_on(kLeft, {400, 300, 200, 100}), 1);
  const Rect before = pin_window(id)->frame();
  point_at(450, 330);  // a quarter across, a third down
  xdotool({"click", "4"});
  const Rect want = zoomed_pin_frame(before, 200, 100, 1.08, screen_point_from_qt(QPointF(450, 330)));
  ASSERT_TRUE(settle_until([&] { return pin_window(id)->frame() == want; }));
  // Origin and size each rounded to the pixel: 216 x 108, not a pixel
  // more around the fractions.
  const WindowGeometry g = device_pixels(want);
  EXPECT_TRUE(settle_until([&] { return geometry_of(id) == g; }));
  EXPECT_EQ(g.width, 216);
  EXPECT_EQ(g.height, 108);
  EXPECT_NEAR(want.width, 216, 1e-9);
  // The point under the pointer stayed: 50 of 200 across, 30 of 100 down.
  EXPECT_NEAR((450 - qt_rect_from_screen(want).x()) / want.width, 0.25, 1e-9);
  EXPECT_NEAR((330 - qt_rect_from_screen(want).y()) / want.height, 0.3, 1e-9);
  // The image fills the larger window.
  const auto colour_at = [&](double fx, double fy) {
    return x().root_pixels({g.x + int(g.width * fx), g.y + int(g.height * fy), 1, 1}).at(0);
  };
  EXPECT_TRUE(settle_until([&] { return colour_at(0.25, 0.25) == 0xd02020u; }));
  EXPECT_EQ(colour_at(0.75, 0.25), 0x20c040u);
  EXPECT_EQ(colour_at(0.25, 0.75), 0x2040e0u);
  EXPECT_EQ(colour_at(0.75, 0.75), 0x808080u);

  // Towards the user it shrinks again, around the same point.
  xdotool({"click", "5"});
  const Rect back = zoomed_pin_frame(want, 200, 100, 0.92, screen_point_from_qt(QPointF(450, 330)));
  EXPECT_TRUE(settle_until([&] { return pin_window(id)->frame() == back; }));
}

// After zooms and a drag, Actual Size (from the menu or with Control-0)
// shows the image one pixel per device pixel again: the window exactly the
// image's size, wherever the zoom left its fractions, at scale 1 and 2, an
// odd size at scale 2 included.
TEST_F(PinX11, ActualSizeIsOnePixelPerDevicePixelAfterZoomsAndADrag) {
  struct Case {
    const char* name;
    int scale;
    uint32_t width, height;  // image pixels
    QRectF points;           // where it is pinned, Qt's points
    bool from_menu;
  } cases[] = {
      {"scale 1, the menu", 1, 400, 300, {300, 200, 400, 300}, true},
      {"scale 1, Control-0", 1, 400, 300, {300, 200, 400, 300}, false},
      {"scale 2, the menu", 2, 581, 301, {2020.5, 100.5, 290.5, 150.5}, true},
      {"scale 2, Control-0", 2, 581, 301, {2020.5, 100.5, 290.5, 150.5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageRef image = make_image(c.width, c.height, busy_pixel);
    const uint64_t id = pin(image, screen_rect_from_qt(c.points), c.scale);
    ASSERT_EQ(geometry_of(id), device_pixels(screen_rect_from_qt(c.points)));
    ASSERT_TRUE(settle_until([&] { return shows(x(), geometry_of(id), image, c.scale); }));
    // Two notches larger and one smaller around an odd pixel, then a drag
    // by an odd number of pixels.
    const WindowGeometry start = geometry_of(id);
    int px = start.x + start.width / 3 | 1, py = start.y + start.height / 3 | 1;
    point_at(px, py);
    for (const char* button : {"4", "4", "5"}) {
      const Rect before = pin_window(id)->frame();
      xdotool({"click", button});
      ASSERT_TRUE(settle_until([&] { return !(pin_window(id)->frame() == before); }));
    }
    ASSERT_TRUE(settle_until([&] { return geometry_of(id) == device_pixels(pin_window(id)->frame()); }));
    const WindowGeometry zoomed = geometry_of(id);
    xdotool({"mousedown", "1"});
    for (int i = 1; i <= 3; ++i) point_at(px + 11 * i, py + 7 * i);
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(settle_until([&] { return geometry_of(id).x == zoomed.x + 33 && geometry_of(id).y == zoomed.y + 21; }))
        << "moved by the pointer's pixels";
    px += 33, py += 21;
    if (c.from_menu) {
      open_menu_at(px, py);
      xdotool({"key", "Down", "Down", "Down", "Return"});  // Copy, Save…, Actual Size
    } else {
      xdotool({"key", "ctrl+0"});
    }
    EXPECT_TRUE(settle_until([&] {
      const WindowGeometry g = geometry_of(id);
      return g.width == int(c.width) && g.height == int(c.height);
    })) << geometry_of(id).width << " x " << geometry_of(id).height;
    EXPECT_TRUE(settle_until([&] { return shows(x(), geometry_of(id), image, c.scale); }));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(closed(id, widget_of(id)));
  }
}

TEST_F(PinX11, ControlCCopiesTheImage) {
  const ImageRef image = make_image(120, 80, busy_pixel);
  pin(image, frame_on(kRight, {200, 100, 60, 40}), 2);
  xdotool({"key", "ctrl+c"});
  ASSERT_TRUE(settle_until([&] { return toast() == kCopiedToClipboardMessage; }));
  const CommandResult pasted = run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
  ASSERT_EQ(pasted.exit_code, 0);
  const auto decoded = decode_png(pasted.output);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 120u);
  EXPECT_EQ(premultiplied_bgra(*decoded), image_bgra(image));
}

TEST_F(PinX11, SaveFromTheContextMenuWritesAFileAndThePinStays) {
  const ImageRef image = make_image(160, 90, busy_pixel);
  const uint64_t id = pin(image, frame_on(kLeft, {300, 200, 160, 90}), 1);
  const std::string path = home_ + "/pinned.png";
  bool dialog_seen = false;
  when_modal_up<QFileDialog>(*desktop->app, [&](QFileDialog* d) {
    dialog_seen = true;
    d->selectFile(QString::fromStdString(path));
    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
  });
  open_menu_at(350, 240);
  xdotool({"key", "Down", "Down", "Return"});  // Copy, Save…
  EXPECT_TRUE(settle_until([&] { return toast() == "Saved pinned.png"; }, 10)) << toast();
  EXPECT_TRUE(dialog_seen);
  const auto decoded = decode_png(read_file(path));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(premultiplied_bgra(*decoded), image_bgra(image));
  EXPECT_TRUE(pin_window(id));
  EXPECT_TRUE(viewable(widget_of(id)));
}

TEST_F(PinX11, EveryWayToCloseAPinClosesIt) {
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"Escape", [&] { xdotool({"key", "Escape"}); }},
      {"Control-W", [&] { xdotool({"key", "ctrl+w"}); }},
      {"a double click",
       [&] {
         point_at(350, 240);
         xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
       }},
      {"the window manager's close", [&] { ask_window_manager_close(widget_of(open_pin_ids().back())); }},
      {"Close in the context menu",
       [&] {
         open_menu_at(350, 240);
         xdotool({"key", "Down", "Down", "Down", "Down", "Return"});  // the last item
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t id = pin(make_image(160, 90, busy_pixel), frame_on(kLeft, {300, 200, 160, 90}), 1);
    QPointer<QWidget> widget = widget_of(id);
    c.act();
    EXPECT_TRUE(closed(id, widget));
    // Freed once back in the event loop.
    EXPECT_TRUE(settle_until([&] { return widget.isNull(); }));
  }
  // Still working: a new pin shows up and answers.
  const ImageRef image = make_image(160, 90, busy_pixel);
  const uint64_t id = pin(image, frame_on(kLeft, {300, 200, 160, 90}), 1);
  EXPECT_TRUE(settle_until([&] { return shows(x(), {300, 200, 160, 90}, image, 1); }));
  xdotool({"key", "Escape"});
  EXPECT_TRUE(closed(id, widget_of(id)));
}

TEST_F(PinX11, AVeryTallPinZoomedStaysWithinWhatTheWindowSystemTakes) {
  // 40000 rows at scale 2, fitted 500 points tall on the right monitor.
  const ImageRef image = make_image(200, 40000, [](uint32_t x, uint32_t y) { return quarters(x, y, 200, 40000); });
  const uint64_t id = pin(image, frame_on(kRight, {400, 20, 3, 500}), 2);
  point_at(1920 + 2 * 401, 2 * 100);
  // Notch by notch up to the bound, then one notch more.
  for (int i = 0; i < 12 && pin_window(id)->frame().height < kPinMaxSide; ++i) {
    const Rect before = pin_window(id)->frame();
    xdotool({"click", "4"});
    ASSERT_TRUE(settle_until([&] { return !(pin_window(id)->frame() == before); })) << "notch " << i;
  }
  xdotool({"click", "4"});
  settle_until([] { return false; }, 0.3);
  const Rect f = pin_window(id)->frame();
  EXPECT_EQ(f.height, kPinMaxSide);
  EXPECT_NEAR(f.width, kPinMaxSide / 200, 1e-9) << "the aspect is kept";
  // The window takes whole points, rounded outwards.
  const WindowGeometry g = geometry_of(id);
  EXPECT_NEAR(g.height, kPinMaxSide * 2, 2);
  EXPECT_LE(g.height, 32767);
  EXPECT_NEAR(g.width, kPinMaxSide / 200 * 2, 2);
  EXPECT_TRUE(viewable(widget_of(id)));
  // The pin still answers.
  xdotool({"key", "Escape"});
  EXPECT_TRUE(closed(id, widget_of(id)));
}

}  // namespace
}  // namespace kv
