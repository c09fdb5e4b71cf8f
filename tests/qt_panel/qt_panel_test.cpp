// Panels and their views over real Qt widgets (offscreen): what happens to
// a panel the program drops from inside one of its own views' handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <memory>

#include "platform/qt/qt_panel.h"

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
void turn_wheel(QWindow* w, int eighths) {
  const QPointF at(20, 20);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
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

}  // namespace
}  // namespace kv
