// Panels and their views over real Qt widgets (offscreen): what happens to
// a panel the program drops from inside one of its own views' handlers, the
// input a view gets, moving a panel, and an image filling a panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <functional>
#include <memory>

#include "platform/qt/panel_edge.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_image_fill.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_screens.h"

namespace kv {
namespace {

// One application for every test, gone before the process exits (Qt's own
// input-device records do not outlive exit handlers).
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[14] = "qt_panel_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
const auto* const qt_environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A wheel event of `eighths` of a degree at (20, 20), through the window as
// the window system would bring it.
void turn_wheel(QWindow* w, int eighths, QPoint pixels = {}) {
  const QPointF at(20, 20);
  QWheelEvent e(at, w->mapToGlobal(at), pixels, QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

// A touchpad pinch of `value` at (30, 40).
void pinch(QWindow* w, double value) {
  const QPointF at(30, 40);
  QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                        w->mapToGlobal(at), value, QPointF());
  QCoreApplication::sendEvent(w, &e);
}

PanelDescription key_panel(std::shared_ptr<ViewHooks> content) {
  PanelDescription d;
  d.frame = {0, 0, 200, 100};
  d.keyboard = PanelKeyboard::WhenTaken;
  d.content = std::move(content);
  return d;
}

// Hooks that run `on_event` from whichever handler the test drives.
struct DroppingHooks : ViewHooks {
  std::function<void()> on_event;
  void mouse_down(const MouseEvent&) override { on_event(); }
  void right_mouse_down(const MouseEvent&) override { on_event(); }
  void key_down(const KeyEvent&) override { on_event(); }
  void scroll_wheel(const ScrollEvent&) override { on_event(); }
};

TEST(QtPanel, APanelDroppedFromItsOwnHandlerIsHiddenAtOnceAndFreedAfterwards) {
  struct Case {
    const char* name;
    std::function<void(QWindow*)> send;
  } cases[] = {
      {"right press", [](QWindow* w) { QTest::mousePress(w, Qt::RightButton, {}, QPoint(20, 20)); }},
      {"left click", [](QWindow* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); }},
      {"Escape", [](QWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"two wheel notches at once", [](QWindow* w) { turn_wheel(w, 240); }},
  };
  QtPanelFactory factory;
  for (const Case& c : cases) {
    auto hooks = std::make_shared<DroppingHooks>();
    std::weak_ptr<DroppingHooks> hooks_alive = hooks;
    std::unique_ptr<Panel> panel;
    QPointer<QWidget> widget;
    bool was_visible_in_handler = false;
    int events = 0;
    hooks->on_event = [&] {
      ++events;
      was_visible_in_handler = widget && widget->isVisible();
      panel.reset();
      EXPECT_TRUE(widget && !widget->isVisible()) << c.name << ": hidden at once";
    };
    panel = factory.make_panel(key_panel(hooks));
    hooks.reset();
    widget = static_cast<QtPanel*>(panel.get())->widget();
    std::shared_ptr<View> view = panel->view();
    panel->show();
    panel->take_keyboard();
    QWindow* window = widget->windowHandle();
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window)) << c.name;

    c.send(window);
    EXPECT_EQ(events, 1) << c.name << ": nothing reaches the view after it was dropped";
    EXPECT_TRUE(was_visible_in_handler) << c.name;
    EXPECT_EQ(panel, nullptr) << c.name << ": the handler ran";
    EXPECT_EQ(view->window(), nullptr) << c.name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull()) << c.name << ": freed once the handler returned";
    EXPECT_TRUE(hooks_alive.expired()) << c.name;
  }
}

struct WheelHooks : ViewHooks {
  std::vector<double> deltas;
  void scroll_wheel(const ScrollEvent& e) override { deltas.push_back(e.scrolling_delta_y); }
};

TEST(QtPanel, TheViewGetsWholeWheelNotches) {
  QtPanelFactory factory;
  auto hooks = std::make_shared<WheelHooks>();
  std::unique_ptr<Panel> panel = factory.make_panel(key_panel(hooks));
  panel->show();
  QWindow* window = static_cast<QtPanel*>(panel.get())->widget()->windowHandle();
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  // Eight fine steps of a high-resolution wheel make one notch; a fast
  // turn back brings two.
  for (int i = 0; i < 8; ++i) turn_wheel(window, 15);
  turn_wheel(window, -240);
  EXPECT_EQ(hooks->deltas, (std::vector<double>{1, -1, -1}));
}

// Records every step, as a view that zooms by the wheel does, and what else
// reaches it.
struct StepHooks : ViewHooks {
  std::vector<std::pair<double, bool>> steps;  // delta, precise
  std::vector<MagnifyEvent> pinches;
  std::vector<MouseEvent> presses;
  int draws = 0, close_requests = 0;
  void draw(QPainter&, Rect) override { ++draws; }
  void close_requested() override { ++close_requests; }
  bool wants_whole_notches() const override { return false; }
  void scroll_wheel(const ScrollEvent& e) override { steps.push_back({e.scrolling_delta_y, e.has_precise_scrolling_deltas}); }
  void magnify(const MagnifyEvent& e) override { pinches.push_back(e); }
  void mouse_down(const MouseEvent& e) override { presses.push_back(e); }
};

// A shown panel whose view records its input.
class QtPanelInput : public ::testing::Test {
 protected:
  void SetUp() override {
    panel->show();
    window = static_cast<QtPanel&>(*panel).widget()->windowHandle();
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  }
  QtPanelFactory factory;
  std::shared_ptr<StepHooks> hooks = std::make_shared<StepHooks>();
  std::unique_ptr<Panel> panel = factory.make_panel(key_panel(hooks));
  QWindow* window = nullptr;
};

TEST_F(QtPanelInput, AViewThatTakesEveryStepGetsThemAsTheDeviceSendsThem) {
  turn_wheel(window, 120);             // a wheel notch
  turn_wheel(window, 15);              // an eighth of a notch from a high-resolution wheel
  turn_wheel(window, -240);            // two notches at once, towards the user
  turn_wheel(window, 36, {0, 12});     // a touchpad: pixels
  turn_wheel(window, -90, {0, -30});
  turn_wheel(window, 0, {7, 0});       // sideways only
  EXPECT_EQ(hooks->steps, (std::vector<std::pair<double, bool>>{
                              {1, false}, {0.125, false}, {-2, false}, {12, true}, {-30, true}, {0, true}}));
}

TEST_F(QtPanelInput, APinchAndTheSecondPressOfADoubleClickReachTheView) {
  pinch(window, -0.25);
  ASSERT_EQ(hooks->pinches.size(), 1u);
  EXPECT_EQ(hooks->pinches[0].magnification, -0.25);
  EXPECT_EQ(hooks->pinches[0].location, (Point{30, 40}));

  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(20, 20));
  std::vector<int> counts;
  for (const MouseEvent& e : hooks->presses) counts.push_back(e.click_count);
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  // Where on the screen, for views whose window moves under the pointer.
  EXPECT_EQ(hooks->presses[0].screen_location, screen_point_from_qt(window->mapToGlobal(QPointF(20, 20))));
}

TEST_F(QtPanelInput, SettingTheFrameMovesAndResizesThePanelAndItsView) {
  QWidget* widget = static_cast<QtPanel&>(*panel).widget();
  const Rect moved{300.5, 200, 150.25, 80};
  panel->set_frame(moved);
  EXPECT_EQ(panel->frame(), moved) << "fractions of a point are kept";
  // Each of origin and size rounded to the device pixel (half away from
  // zero), not the smallest whole rectangle around the frame.
  const QRectF asked = qt_rect_from_screen(moved);
  EXPECT_EQ(widget->geometry(), QRect(301, static_cast<int>(asked.y()), 150, 80));
  EXPECT_EQ(panel->view()->bounds(), (Rect{0, 0, double(widget->width()), double(widget->height())}));

  // Moved by someone else: the frame is where the window is.
  widget->setGeometry(widget->geometry().translated(40, 10));
  const Rect now = panel->frame();
  EXPECT_EQ(qt_rect_from_screen(now).topLeft(), QPointF(widget->geometry().topLeft()));
  EXPECT_EQ(now.width, moved.width) << "its size is still the one asked for";
}

TEST_F(QtPanelInput, AWindowSystemCloseIsAskedOfTheViewAndThePanelStays) {
  QWidget* widget = static_cast<QtPanel&>(*panel).widget();
  EXPECT_FALSE(widget->close());
  EXPECT_EQ(hooks->close_requests, 1);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_TRUE(panel->is_visible());
}

// Quitting ends the application's event loop though a panel leaves closing
// to the program, also from inside a modal dialog's loop, which ends too.
TEST_F(QtPanelInput, TerminateEndsTheEventLoopWithPanelsOpenAlsoFromAModalDialog) {
  QtApplication app;
  // Only against a loop that never ends: it ends it with another status.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });

  QTimer::singleShot(0, [&app] { app.terminate(); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  guard.stop();
  EXPECT_EQ(hooks->close_requests, 0) << "no window is asked to close";

  int dialog_result = -1;
  QTimer::singleShot(0, [&] {
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    QTimer::singleShot(0, &dialog, [&app] { app.terminate(); });
    dialog_result = dialog.exec();
  });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  guard.stop();
  EXPECT_EQ(dialog_result, QDialog::Rejected);
  EXPECT_TRUE(panel->is_visible()) << "the program closes its panels itself";
}

TEST_F(QtPanelInput, TakingAndLosingTheKeyboardDrawsNothingAgain) {
  QWidget* widget = static_cast<QtPanel&>(*panel).widget();
  QTest::qWait(50);
  const int drawn = hooks->draws;
  ASSERT_GT(drawn, 0);
  panel->take_keyboard();
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget->windowHandle()));
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(other.windowHandle()));
  QTest::qWait(50);
  EXPECT_EQ(hooks->draws, drawn);
}

// Premultiplied B,G,R,A pixels of a QImage as 0xAARRGGBB.
uint32_t at(const QImage& i, int x, int y) { return reinterpret_cast<const uint32_t*>(i.constScanLine(y))[x]; }

QImage pattern(int w, int h) {
  QImage i(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<uint32_t*>(i.scanLine(y))[x] = 0xff000000u | uint32_t(x * 37 % 256) << 16 |
                                                      uint32_t(y * 53 % 256) << 8 | uint32_t((x ^ y) * 11 % 256);
  return i;
}

TEST(ImageFill, PixelForPixelAtItsOwnSizeAndAveragedWhenMuchSmaller) {
  const QImage source = pattern(64, 48);
  struct Case {
    const char* name;
    double dpr;
    QSizeF target;  // points
  } cases[] = {
      {"scale 1, own size", 1, {64, 48}},
      {"scale 2, own size", 2, {32, 24}},
      {"scale 1, a quarter as wide", 1, {16, 12}},
      {"scale 2, a quarter as wide", 2, {8, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int dw = int(c.target.width() * c.dpr), dh = int(c.target.height() * c.dpr);
    QImage out(dw, dh, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(c.dpr);
    out.fill(0);
    {
      QPainter p(&out);
      draw_image_filling(p, QRectF(QPointF(0, 0), c.target), source);
    }
    if (dw == source.width()) {
      for (int y = 0; y < dh; ++y)
        ASSERT_EQ(std::memcmp(out.constScanLine(y), source.constScanLine(y), size_t(dw) * 4), 0) << "row " << y;
      continue;
    }
    // Each pixel is the average of the 4 x 4 it covers, not one sample.
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x)
        for (int shift : {0, 8, 16}) {
          int sum = 0;
          for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) sum += (at(source, x * 4 + sx, y * 4 + sy) >> shift) & 0xff;
          ASSERT_NEAR(int((at(out, x, y) >> shift) & 0xff), sum / 16.0, 3) << x << "," << y;
        }
  }
}

TEST(ImageFill, ABorderCoversTheEdgeOnce) {
  QImage out(10, 8, QImage::Format_ARGB32_Premultiplied);
  out.fill(0xff000000u);
  {
    QPainter p(&out);
    draw_border(p, QRectF(0, 0, 10, 8), 1, QColor::fromRgbF(1, 1, 1, 0.25));
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool edge = x == 0 || y == 0 || x == 9 || y == 7;
      // White at a quarter over black, once even at the corners.
      EXPECT_EQ(at(out, x, y), edge ? 0xff404040u : 0xff000000u) << x << "," << y;
    }
}

// WCAG's contrast of two opaque 0xAARRGGBB colours.
double contrast(uint32_t a, uint32_t b) {
  auto luminance = [](uint32_t rgb) {
    auto linear = [](uint32_t c) {
      const double v = c / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16 & 0xff) + 0.7152 * linear(rgb >> 8 & 0xff) + 0.0722 * linear(rgb & 0xff);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A pin's edge where no compositing manager runs: its border (white at a
// quarter, a point wide), and a hairline one device pixel wide just inside
// it, over content of either extreme colour.
TEST(PanelEdge, AHairlineInsideTheBorderShowsWhereAPinEndsOverWhiteAndBlack) {
  for (double scale : {1.0, 2.0})
    for (uint32_t content : {0xffffffffu, 0xff000000u}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", content " << std::hex << content);
      const int w = int(40 * scale), h = int(30 * scale), b = int(scale);
      QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
      out.setDevicePixelRatio(scale);
      out.fill(content);
      {
        QPainter p(&out);
        draw_border(p, QRectF(0, 0, 40, 30), 1, QColor::fromRgbF(1, 1, 1, 0.25));
        draw_edge_hairline(p, QRectF(0, 0, 40, 30), 1);
      }
      const uint32_t border = content == 0xffffffffu ? 0xffffffffu : 0xff404040u;
      // White under black at the hairline's opacity, as Qt makes it an
      // 8-bit alpha.
      const int a = 255 - QColor::fromRgbF(0, 0, 0, kEdgeHairlineAlpha).alpha();
      const uint32_t hairline = content == 0xffffffffu ? 0xff000000u | uint32_t(a * 0x010101) : 0xff000000u;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int ring = std::min({x, y, w - 1 - x, h - 1 - y});  // device pixels from the edge
          const uint32_t want = ring < b ? border : ring == b ? hairline : content;
          ASSERT_EQ(at(out, x, y), want) << x << "," << y;
        }
      // Over white the hairline stands out from the white around the pin;
      // over black the border does.
      if (content == 0xffffffffu)
        EXPECT_GE(contrast(hairline, 0xffffffffu), 3.0);
      else
        EXPECT_GE(contrast(border, 0xff000000u), 2.0);
    }
}

// The shadow around a pin where a compositing manager runs, over white:
// nothing over the pin, darkest just below it, fading to nothing within the
// margin, the same at both scales.
TEST(PanelEdge, TheShadowLiesAroundThePinLoweredAndFadesWithinTheMargin) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const double m = kShadowMargin;
    const QRectF pin(m, m, 120, 80);
    const QSizeF window(120 + 2 * m, 80 + 2 * m);
    QImage shadow(int(window.width() * scale), int(window.height() * scale), QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(scale);
    shadow.fill(0);
    {
      QPainter p(&shadow);
      draw_panel_shadow(p, window, pin);
    }
    // The opacity at a point (points), and what white shows through it.
    auto alpha = [&](double x, double y) { return qAlpha(at(shadow, int(x * scale), int(y * scale))); };
    auto over_white = [&](double x, double y) {
      const int v = 255 - alpha(x, y);
      return 0xff000000u | uint32_t(v * 0x010101);
    };
    for (double y = m; y < m + 80; y += 0.5)
      for (double x = m; x < m + 120; x += 0.5) ASSERT_EQ(alpha(x, y), 0) << "over the pin at " << x << "," << y;
    const double mid_x = m + 60, mid_y = m + 40, below = m + 80 + 0.25, left = m - 0.25;
    EXPECT_LE(alpha(mid_x, below), int(std::lround(kShadowAlpha * 255)));
    EXPECT_GE(contrast(over_white(mid_x, below), 0xffffffffu), 2.0) << "just below the pin";
    EXPECT_GE(contrast(over_white(left, mid_y), 0xffffffffu), 1.4) << "just left of the pin";
    EXPECT_GT(alpha(mid_x, below), alpha(mid_x, m - 0.25)) << "lowered: darker below than above";
    EXPECT_NEAR(alpha(left, mid_y), alpha(m + 120 + 0.25, mid_y), 1) << "the same on both sides";
    // Fading: every step away from the pin is lighter, and the margin's
    // outer edge is clear.
    for (double d = 0.25; d + 1 < m; d += 1) EXPECT_GE(alpha(m - d, mid_y), alpha(m - d - 1, mid_y)) << d;
    EXPECT_LE(alpha(0.25, mid_y), 1);
    EXPECT_LE(alpha(mid_x, 0.25), 1);
    EXPECT_LE(alpha(mid_x, window.height() - 0.25), 2);
  }
}

// Through a real panel: a pin-like panel with a shadow, where no
// compositing manager runs (offscreen), gets the hairline; one without a
// shadow does not, and neither gets a margin.
TEST(PanelEdge, APanelWithAShadowDrawsTheHairlineWhereNoCompositingManagerRuns) {
  QtPanelFactory factory;
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[60 * 40 * 4]);
  std::memset(bytes.get(), 0xff, 60 * 40 * 4);
  const ImageRef white = Image::make_bgra(60, 40, 60 * 4, bytes, 60 * 40 * 4);
  for (bool shadow : {true, false}) {
    SCOPED_TRACE(shadow);
    PanelDescription d;
    d.frame = {100, 100, 60, 40};
    d.level = kLevelFloating;
    d.shadow = shadow;
    d.background = ImageBackground{white, 1};
    d.border = PanelBorder{1.0, 1.0, 0.25};
    std::unique_ptr<Panel> panel = factory.make_panel(d);
    panel->show();
    QWidget* w = static_cast<QtPanel*>(panel.get())->widget();
    ASSERT_EQ(w->size(), QSize(60, 40));
    const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(at(shown, 0, 20), 0xffffffffu) << "the border, white on white";
    EXPECT_EQ(at(shown, 30, 1) != 0xffffffffu, shadow) << "the hairline";
    EXPECT_EQ(at(shown, 30, 2), 0xffffffffu);
    panel.reset();
  }
}

// A control panel: a label and two buttons, the second the default.
PanelDescription controls_panel(std::function<void()> first, std::function<void()> second) {
  PanelDescription d;
  d.role = PanelRole::ScrollControls;
  d.frame = {0, 0, 330, 44};
  d.keyboard = PanelKeyboard::OnlyIfNeeded;
  d.background = CapsuleBackground{"", 13, {}, 12};
  d.labels.push_back({"Scroll down slowly", {14, 13, 160, 18}, 13});
  d.buttons.push_back({"Cancel", {176, 8, 70, 28}, false, std::move(first)});
  d.buttons.push_back({"Done", {250, 8, 70, 28}, true, std::move(second)});
  return d;
}

TEST(QtPanel, AButtonThatDropsItsPanelRunsOnceAndThePanelIsFreedAfterwards) {
  struct Case {
    const char* name;
    std::function<void(QWidget* panel, QList<QPushButton*> buttons)> send;
    const char* ran;
  } cases[] = {
      {"click Cancel", [](QWidget*, QList<QPushButton*> b) { QTest::mouseClick(b[0], Qt::LeftButton); }, "Cancel"},
      {"click Done", [](QWidget*, QList<QPushButton*> b) { QTest::mouseClick(b[1], Qt::LeftButton); }, "Done"},
      {"Return", [](QWidget* w, QList<QPushButton*>) { QTest::keyClick(w, Qt::Key_Return); }, "Done"},
      {"Enter", [](QWidget* w, QList<QPushButton*>) { QTest::keyClick(w, Qt::Key_Enter); }, "Done"},
  };
  QtPanelFactory factory;
  for (const Case& c : cases) {
    std::unique_ptr<Panel> panel;
    QPointer<QWidget> widget;
    std::vector<std::string> ran;
    bool visible_in_action = false;
    auto action = [&](const char* name) {
      return [&, name] {
        ran.push_back(name);
        visible_in_action = widget && widget->isVisible();
        panel.reset();
        EXPECT_TRUE(widget && !widget->isVisible()) << c.name << ": hidden at once";
      };
    };
    panel = factory.make_panel(controls_panel(action("Cancel"), action("Done")));
    widget = static_cast<QtPanel*>(panel.get())->widget();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->windowHandle())) << c.name;
    const QList<QPushButton*> buttons = widget->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2) << c.name;
    EXPECT_EQ(buttons[0]->text(), "Cancel");
    EXPECT_EQ(buttons[1]->text(), "Done");

    c.send(widget, buttons);
    EXPECT_EQ(ran, std::vector<std::string>{c.ran}) << c.name;
    EXPECT_TRUE(visible_in_action) << c.name;
    ASSERT_FALSE(widget.isNull()) << c.name << ": still there while Qt finishes the event";
    // Whatever still reaches the dropped panel runs nothing.
    buttons[0]->click();
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(ran.size(), 1u) << c.name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull()) << c.name << ": freed once the handler returned";
  }
}

TEST(QtPanel, TheLabelShowsTheTextItIsGivenAndNamesTheWindow) {
  QtPanelFactory factory;
  std::unique_ptr<Panel> panel = factory.make_panel(controls_panel([] {}, [] {}));
  QWidget* widget = static_cast<QtPanel*>(panel.get())->widget();
  QLabel* label = widget->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Scroll down slowly");
  EXPECT_EQ(label->geometry(), QRect(14, 13, 160, 18));
  panel->set_label_text(0, "1,234 px captured");
  EXPECT_EQ(label->text(), "1,234 px captured");
  EXPECT_EQ(widget->windowTitle(), "1,234 px captured");
  panel->set_label_text(1, "no such label");
  EXPECT_EQ(label->text(), "1,234 px captured");
}

}  // namespace
}  // namespace kv
