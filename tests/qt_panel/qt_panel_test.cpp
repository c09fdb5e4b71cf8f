// Panels and their views over real Qt widgets (offscreen): what happens to
// a panel the program drops from inside one of its own views' handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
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
  };
  QtPanelFactory factory;
  for (const Case& c : cases) {
    std::unique_ptr<Panel> panel = factory.make_key_panel({0, 0, 200, 100});
    auto hooks = std::make_shared<DroppingHooks>();
    std::weak_ptr<DroppingHooks> hooks_alive = hooks;
    QPointer<QWidget> widget = static_cast<QtPanel*>(panel.get())->widget();
    bool was_visible_in_handler = false;
    hooks->on_event = [&] {
      was_visible_in_handler = widget && widget->isVisible();
      panel.reset();
      EXPECT_TRUE(widget && !widget->isVisible()) << c.name << ": hidden at once";
    };
    std::shared_ptr<View> view = panel->addView(hooks);
    hooks.reset();
    panel->makeFirstResponder(view.get());
    panel->orderFrontRegardless();
    panel->makeKeyWindow();
    QWindow* window = widget->windowHandle();
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window)) << c.name;

    c.send(window);
    EXPECT_TRUE(was_visible_in_handler) << c.name;
    EXPECT_EQ(panel, nullptr) << c.name << ": the handler ran";
    EXPECT_EQ(view->window(), nullptr) << c.name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull()) << c.name << ": freed once the handler returned";
    EXPECT_TRUE(hooks_alive.expired()) << c.name;
  }
}

}  // namespace
}  // namespace kv
