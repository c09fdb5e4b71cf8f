// The clipboard and the active window against a real X server: what
// another program pastes (read with xclip) and which window has the
// keyboard (set and read through the window manager).
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <future>
#include <memory>

#include "base/service.h"
#include "image/copy_to_pasteboard.h"
#include "output/image_codec.h"
#include "platform/qt/qt_active_window.h"
#include "platform/qt/qt_pasteboard.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

using namespace kv::testing;

// One X server with a window manager and one Qt application on it for the
// whole suite; the application goes first.
struct Desktop {
  XvfbSession session{[] {
    XvfbOptions o;
    o.window_manager = true;
    return o;
  }()};
  std::unique_ptr<QGuiApplication> app;
  Desktop() {
    setenv("DISPLAY", session.display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", session.runtime_dir().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "clipboard_x11_test", *argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
};

class X11Output : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop = new Desktop; }
  static void TearDownTestSuite() {
    desktop->app.reset();
    delete desktop;
  }
  // Runs a command while our event loop answers the X server (the
  // clipboard's owner must serve the paste).
  static CommandResult run(const std::vector<std::string>& argv) {
    auto done = std::async(std::launch::async, [&] { return desktop->session.run(argv, 20); });
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done.get();
  }
  static CommandResult paste(const std::string& target) {
    return run({"xclip", "-selection", "clipboard", "-t", target, "-o"});
  }
  void SetUp() override { ASSERT_NE(QGuiApplication::platformName(), "offscreen"); }

  static inline Desktop* desktop = nullptr;
  QtPasteboard pasteboard;
  Service<Pasteboard>::Scoped installed{&pasteboard};
};

TEST_F(X11Output, APastedImageIsThePngOfThePixelsEveryTime) {
  // Large enough to go to the other program in pieces.
  const ImageRef image = make_image(1280, 720, busy_pixel);
  ASSERT_TRUE(copy_image_to_pasteboard(image));
  const CommandResult targets = paste("TARGETS");
  EXPECT_NE(targets.output.find("image/png"), std::string::npos) << targets.output;
  const CommandResult first = paste("image/png");
  ASSERT_EQ(first.exit_code, 0);
  const auto d = decode_png(first.output);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width, 1280u);
  EXPECT_EQ(d->bgra, image_bgra(image));
  // The same encoded bytes serve the next paste.
  EXPECT_EQ(paste("image/png").output, first.output);
}

TEST_F(X11Output, PastedTextIsUtf8) {
  const std::string text = "Caf\xc3\xa9 \xe2\x9c\x93\n  second line ";
  ASSERT_TRUE(copy_text_to_pasteboard(text));
  const CommandResult targets = paste("TARGETS");
  EXPECT_NE(targets.output.find("UTF8_STRING"), std::string::npos) << targets.output;
  EXPECT_NE(targets.output.find("text/plain;charset=utf-8"), std::string::npos) << targets.output;
  EXPECT_EQ(paste("UTF8_STRING").output, text);
  EXPECT_EQ(paste("text/plain;charset=utf-8").output, text);
  ASSERT_TRUE(copy_text_to_pasteboard(""));
  EXPECT_EQ(paste("UTF8_STRING").output, "");
}

TEST_F(X11Output, CopyingAfterAnotherProgramCopiedTakesTheClipboardBack) {
  ASSERT_TRUE(copy_text_to_pasteboard("ours"));
  XvfbSession& s = desktop->session;
  const xcb_window_t ours = s.selection_owner("CLIPBOARD");
  ASSERT_NE(ours, xcb_window_t{XCB_NONE});
  // xclip keeps serving its text in the background until someone else
  // takes the clipboard; the command ends before that process has asked
  // for it.
  ASSERT_EQ(run({"sh", "-c", "printf theirs | xclip -selection clipboard -i >/dev/null 2>&1"}).exit_code, 0);
  ASSERT_TRUE(XvfbSession::wait_until([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const xcb_window_t owner = s.selection_owner("CLIPBOARD");
    return owner != ours && owner != XCB_NONE;
  })) << "xclip never took the clipboard";
  EXPECT_EQ(paste("UTF8_STRING").output, "theirs");
  ASSERT_TRUE(copy_text_to_pasteboard("ours again"));
  EXPECT_EQ(paste("UTF8_STRING").output, "ours again");
  ASSERT_TRUE(copy_image_to_pasteboard(make_image(4, 4, busy_pixel)));
  EXPECT_TRUE(decode_png(paste("image/png").output));
}

TEST_F(X11Output, TheKeyboardGoesBackToTheWindowThatHadIt) {
  XvfbSession& s = desktop->session;
  TestWindowSpec first, second;
  first.title = "first";
  second.x = 300, second.title = "second";
  const xcb_window_t a = s.create_window(first);
  const xcb_window_t b = s.create_window(second);
  QtActiveWindow active;
  active.activate_window(a);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return active.active_window() == ActiveWindow::Id{a}; }));
  active.activate_window(b);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return active.active_window() == ActiveWindow::Id{b}; }));
  s.destroy_window(a);
  s.destroy_window(b);
}

}  // namespace
}  // namespace kv
