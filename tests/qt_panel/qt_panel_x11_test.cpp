// Panels made from their descriptions on a real X server with a window
// manager (a private Xvfb with openbox): what the window system is told,
// and where clicks go.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_panel.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

// The private display and one Qt application on it, for every test.
class X11Environment : public ::testing::Environment {
 public:
  // Starts a private 1280 x 720 server with a window manager. It then points DISPLAY,
  // XDG_RUNTIME_DIR and the Qt platform at that server before the QApplication is built, because
  // Qt's xcb platform connects when the application is constructed. Setting them afterwards would
  // leave Qt on whatever display the environment named before.
  void SetUp() override {
    testing::XvfbOptions options;
    options.width = 1280;
    options.height = 720;
    options.window_manager = true;
    session = std::make_unique<testing::XvfbSession>(options);
    setenv("DISPLAY", session->display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", session->runtime_dir().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // argc_ and argv_ are members so they outlive the QApplication, which keeps references to both
    // for its whole lifetime.
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  // The application goes first, so Qt's connection closes while the server it talks to still runs.
  void TearDown() override {
    app_.reset();
    session.reset();
  }
  std::unique_ptr<testing::XvfbSession> session;

 private:
  int argc_ = 1;
  // 17 characters plus the terminator. It is a writable array because argv holds char*, not const
  // char*.
  char name_[18] = "qt_panel_x11_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
// gtest owns the environment; the returned pointer is kept so the helpers below can reach the
// session from any test.
X11Environment* const x11 = static_cast<X11Environment*>(::testing::AddGlobalTestEnvironment(new X11Environment));

testing::XvfbSession& session() { return *x11->session; }

// Lets Qt run until `condition` holds.
bool settle_until(const std::function<bool()>& condition, double seconds = 5) {
  // Each poll pumps Qt's queued events before testing, so the show, map and property work Qt posts
  // gets done while the condition is awaited.
  return testing::XvfbSession::wait_until(
      [&] {
        QCoreApplication::processEvents();
        return condition();
      },
      seconds);
}

// only_if_exists is 0, so an unknown name is created rather than failing. XCB_ATOM_NONE comes back
// only when the reply itself fails.
xcb_atom_t atom(const char* name) {
  xcb_connection_t* c = session().connection();
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

std::string property_bytes(xcb_window_t w, xcb_atom_t property) {
  xcb_connection_t* c = session().connection();
  // The length argument counts 32-bit units, so at most 4096 bytes are read. Both a failed reply
  // and a missing property give an empty string.
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
  if (!r) return {};
  std::string out(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(xcb_get_property_value_length(r)));
  free(r);
  return out;
}

std::vector<uint32_t> property32(xcb_window_t w, const char* name) {
  const std::string b = property_bytes(w, atom(name));
  // Reads the bytes as whole 32-bit words; a trailing partial word is dropped. An empty property
  // gives an empty vector.
  std::vector<uint32_t> out(b.size() / 4);
  std::memcpy(out.data(), b.data(), out.size() * 4);
  return out;
}

// Because atom() interns unknown names, a name no one set yields a fresh atom that is never in the
// list, so the answer is false.
bool has(const std::vector<uint32_t>& list, const char* atom_name) {
  return std::find(list.begin(), list.end(), atom(atom_name)) != list.end();
}

struct WindowState {
  bool viewable = false;
  bool override_redirect = false;
};

// A failed attributes reply leaves both flags false, which settle_until reads as not yet viewable.
WindowState window_state(xcb_window_t w) {
  xcb_connection_t* c = session().connection();
  auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  WindowState s;
  if (a) s = {a->map_state == XCB_MAP_STATE_VIEWABLE, static_cast<bool>(a->override_redirect)};
  free(a);
  return s;
}

// Assumes every panel came from QtPanelFactory. winId() makes Qt create the native window if it
// has none yet.
xcb_window_t window_of(Panel& panel) { return static_cast<xcb_window_t>(static_cast<QtPanel&>(panel).widget()->winId()); }

PanelDescription describe(PanelRole role, Rect frame, int level, PanelKeyboard keyboard) {
  PanelDescription d;
  d.role = role;
  d.frame = frame;
  d.level = level;
  d.keyboard = keyboard;
  return d;
}

TEST(QtPanelX11, EachDescriptionBecomesTheWindowItAsksFor) {
  struct Case {
    const char* name;
    PanelDescription description;
    std::string role;
    bool override_redirect;
    bool every_workspace_asked;  // of the window manager
    bool above;                  // kept above ordinary windows by the window manager
    bool focus_on_click;         // WM_HINTS input
  };
  PanelDescription overlay = describe(PanelRole::Overlay, {0, 0, 1280, 720}, kLevelOverlay, PanelKeyboard::WhenTaken);
  overlay.on_every_workspace = true;
  PanelDescription toast = describe(PanelRole::Toast, {500, 80, 200, 37}, kLevelToast, PanelKeyboard::Never);
  toast.on_every_workspace = true;
  toast.passes_input_through = true;
  toast.background = CapsuleBackground{"Saved", 14, {18, 10}, 18.5};
  PanelDescription pin = describe(PanelRole::Pin, {100, 300, 300, 200}, kLevelFloating, PanelKeyboard::WhenTaken);
  pin.shadow = true;
  pin.on_every_workspace = true;
  PanelDescription controls = describe(PanelRole::ScrollControls, {600, 300, 330, 44}, kLevelStatus + 1,
                                       PanelKeyboard::OnlyIfNeeded);
  // Columns: expected WM_WINDOW_ROLE, override-redirect, whether the desktop is asked for, whether
  // the window is kept above, and the WM_HINTS input value.
  Case cases[] = {
      {"overlay", overlay, "overlay", true, false, false, true},
      {"toast", toast, "toast", true, false, false, false},
      {"pin", pin, "pin", false, true, true, true},
      {"scrolling-capture controls", controls, "scroll-controls", true, false, false, false},
  };
  QtPanelFactory factory;
  for (const Case& c : cases) {
    std::unique_ptr<Panel> panel = factory.make_panel(c.description);
    panel->show();
    const xcb_window_t w = window_of(*panel);
    // Properties and window-manager state are only checked once the window is mapped and viewable.
    ASSERT_TRUE(settle_until([&] { return window_state(w).viewable; })) << c.name;
    EXPECT_EQ(window_state(w).override_redirect, c.override_redirect) << c.name;
    EXPECT_EQ(property_bytes(w, atom("WM_WINDOW_ROLE")), c.role) << c.name;
    if (c.every_workspace_asked) {
      // In EWMH, a _NET_WM_DESKTOP of 0xFFFFFFFF means the window is on all desktops.
      EXPECT_TRUE(settle_until([&] { return property32(w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; }))
          << c.name << ": on every workspace";
    }
    // The window manager never manages override-redirect windows, so it sets no _NET_WM_STATE on
    // them; only managed windows are checked here.
    if (!c.override_redirect) {
      // When c.above is false this waits the full timeout before the comparison passes.
      EXPECT_TRUE(settle_until([&] { return has(property32(w, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }) == c.above)
          << c.name;
      // No task-bar or pager entry, and no transient parent (which the
      // window manager would place it by).
      EXPECT_TRUE(has(property32(w, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR")) << c.name;
      EXPECT_TRUE(has(property32(w, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_PAGER")) << c.name;
      EXPECT_TRUE(property32(w, "WM_TRANSIENT_FOR").empty()) << c.name;
    }
    const std::vector<uint32_t> hints = property32(w, "WM_HINTS");
    // Parses as (size >= 2 && flag) ? hints[1] != 0 : true. Bit 0 of the first word is the
    // InputHint flag, and the second word is the input value. A missing hint, or a clear flag,
    // counts as true.
    const bool input = hints.size() >= 2 && (hints[0] & 1) ? hints[1] != 0 : true;
    EXPECT_EQ(input, c.focus_on_click) << c.name;
    // A capsule's text is expected as the window's _NET_WM_NAME.
    if (auto* capsule = std::get_if<CapsuleBackground>(&c.description.background)) {
      EXPECT_EQ(property_bytes(w, atom("_NET_WM_NAME")), capsule->text) << c.name;
    }
  }
}

// A window of `rgb` at root pixels (100, 100) to (500, 400) that listens
// for button presses on the session's connection.
xcb_window_t window_listening_for_presses(uint32_t rgb) {
  testing::TestWindowSpec spec;
  spec.x = 100;
  spec.y = 100;
  spec.width = 400;
  spec.height = 300;
  spec.rgb = rgb;
  const xcb_window_t w = session().create_window(spec);
  // Asks for button presses on the test's own connection, so the test can see them with
  // xcb_poll_for_event. The sync makes sure the selection is in force before any click is sent.
  const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
  xcb_change_window_attributes(session().connection(), w, XCB_CW_EVENT_MASK, &mask);
  session().sync();
  return w;
}

// Counts presses that reach a panel's content.
struct ClickHooks : ViewHooks {
  int presses = 0;
  void mouse_down(const MouseEvent&) override { ++presses; }
};

// The root's children that hold each window (a window manager's frame, or
// the window itself), bottom first.
std::vector<xcb_window_t> stacking_of(const std::vector<xcb_window_t>& windows) {
  // Climbs from each window to its ancestor that is a direct child of the root, because the window
  // manager may have reparented it into a frame.
  xcb_connection_t* c = session().connection();
  auto top_level = [&](xcb_window_t w) {
    for (;;) {
      auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
      // A failed tree query stops the climb at the current window.
      if (!t) return w;
      const xcb_window_t parent = t->parent;
      free(t);
      if (parent == session().root() || parent == XCB_WINDOW_NONE) return w;
      w = parent;
    }
  };
  std::vector<xcb_window_t> tops;
  for (xcb_window_t w : windows) tops.push_back(top_level(w));
  // The root's children come back in stacking order, bottom first. Walking them and mapping each
  // top-level back to its input window gives the input windows bottom first. Windows not found are
  // left out.
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, session().root()), nullptr);
  std::vector<xcb_window_t> order;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
    for (size_t k = 0; k < tops.size(); ++k)
      if (kids[i] == tops[k]) order.push_back(windows[k]);
  free(tree);
  return order;
}

// The levels hold among the program's own windows whatever was shown or
// clicked last: a pin clicked (and raised by the window manager) stays
// below a scrolling capture's panel, which stays below the toast.
TEST(QtPanelX11, WindowsKeepTheOrderOfTheirLevelsWhateverWasRaisedLast) {
  QtPanelFactory factory;
  // Panel frames count y up from the bottom of the 720-pixel screen. The toast spans root y 290 to
  // 330, and x 300 to 500.
  PanelDescription toast = describe(PanelRole::Toast, {300, 720 - 330, 200, 40}, kLevelToast, PanelKeyboard::Never);
  toast.passes_input_through = true;
  toast.background = CapsuleBackground{"Saved", 14, {18, 10}, 20};
  PanelDescription controls = describe(PanelRole::ScrollControls, {250, 720 - 350, 330, 44}, kLevelStatus + 1,
                                       PanelKeyboard::OnlyIfNeeded);
  controls.background = CapsuleBackground{"", 13, {}, 12};
  PanelDescription pin = describe(PanelRole::Pin, {200, 720 - 500, 400, 300}, kLevelFloating, PanelKeyboard::WhenTaken);
  pin.content = std::make_shared<ClickHooks>();
  // The toast first, the panel over it, then the pin over both.
  std::unique_ptr<Panel> t = factory.make_panel(toast), p = factory.make_panel(controls), q = factory.make_panel(pin);
  // The expected stacking, bottom first: the pin, then the controls, then the toast.
  const std::vector<xcb_window_t> windows = {window_of(*q), window_of(*p), window_of(*t)};  // in the order of levels
  for (Panel* panel : {t.get(), p.get(), q.get()}) {
    panel->show();
    ASSERT_TRUE(settle_until([&] { return window_state(window_of(*panel)).viewable; }));
  }
  EXPECT_TRUE(settle_until([&] { return stacking_of(windows) == windows; })) << "after showing";
  // A click on the pin where nothing covers it: the window manager raises it.
  q->take_keyboard();
  for (int i = 0; i < 3; ++i) {
    // The pin covers root x 200 to 600 and y 200 to 500, since 720 - (220 + 300) = 200. The
    // controls cover y 306 to 350 and the toast y 290 to 330. So (250, 480) lies on the pin alone.
    ASSERT_EQ(session().run({"xdotool", "mousemove", "250", "480", "click", "1"}).exit_code, 0);
    EXPECT_TRUE(settle_until([&] { return stacking_of(windows) == windows; })) << "after click " << i;
  }
  // Each of the three clicks must also reach the pin's content.
  EXPECT_TRUE(settle_until([&] { return static_cast<ClickHooks&>(*pin.content).presses == 3; }));
}

TEST(QtPanelX11, ClicksGoThroughAPanelThatPassesThemOnAndNotThroughOthers) {
  xcb_connection_t* c = session().connection();
  QtPanelFactory factory;
  // Each pass makes its own window and panel and removes both at the end, so the second pass
  // starts with nothing left over.
  for (const bool passes : {true, false}) {
    // A window below, listening for presses, and a panel over its middle.
    const xcb_window_t below = window_listening_for_presses(0xffffff);
    auto hooks = std::make_shared<ClickHooks>();
    // Root x 250 to 350 and y 720 - 470 = 250 to 300, inside the window below. The click at (300,
    // 275) lands on its middle.
    PanelDescription d = describe(PanelRole::Toast, {250, 720 - 300, 100, 50}, kLevelToast, PanelKeyboard::Never);
    d.passes_input_through = passes;
    d.content = hooks;
    std::unique_ptr<Panel> panel = factory.make_panel(d);
    panel->show();
    ASSERT_TRUE(settle_until([&] { return window_state(window_of(*panel)).viewable; }));

    ASSERT_EQ(session().run({"xdotool", "mousemove", "300", "275", "click", "1"}).exit_code, 0);
    bool below_pressed = false;
    auto take_events = [&] {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        // Masking with 0x7f drops the bit X sets on events sent by clients, so those presses match
        // too.
        if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS &&
            reinterpret_cast<xcb_button_press_event_t*>(e)->event == below)
          below_pressed = true;
        free(e);
      }
    };
    if (passes) {
      EXPECT_TRUE(settle_until([&] {
        take_events();
        return below_pressed;
      })) << "the window beneath gets the click";
      EXPECT_EQ(hooks->presses, 0);
    } else {
      EXPECT_TRUE(settle_until([&] { return hooks->presses == 1; })) << "the panel gets the click";
      // The sync brings every event the server has already queued, so a press that went to the
      // window below would be seen before the check.
      session().sync();
      take_events();
      EXPECT_FALSE(below_pressed);
    }
    // The panel is freed before the window it sat over is destroyed.
    panel.reset();
    session().destroy_window(below);
  }
}

TEST(QtPanelX11, AnOverlayLetsGoOfTheKeyboardWhenHiddenOrDroppedAtOnce) {
  // A window of the program shown right after (a modal dialog, whose own
  // loop frees no dropped widget) must get the keys.
  QtPanelFactory factory;
  for (const bool drop : {false, true}) {
    PanelDescription d = describe(PanelRole::Overlay, {0, 0, 1280, 720}, kLevelOverlay, PanelKeyboard::WhenTaken);
    d.content = std::make_shared<ClickHooks>();
    std::unique_ptr<Panel> panel = factory.make_panel(d);
    panel->show();
    ASSERT_TRUE(settle_until([&] { return window_state(window_of(*panel)).viewable; }));
    panel->take_keyboard();
    // keyboardGrabber() names the widget holding Qt's keyboard grab; the overlay must hold it
    // before it is hidden or dropped.
    ASSERT_TRUE(settle_until([&] { return QWidget::keyboardGrabber() != nullptr; })) << "drop " << drop;
    if (drop) {
      panel.reset();
    } else {
      panel->hide();
    }
    // Checked without pumping events, so the grab must be released inside hide() or the destructor
    // themselves.
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "drop " << drop;
    // A second reset is a no-op after a drop. Sending DeferredDelete frees widgets queued with
    // deleteLater before the next pass.
    panel.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The colour of root pixel (x, y), 0xRRGGBB.
uint32_t root_pixel(int x, int y) {
  // Reads a 1 x 1 ZPixmap with every plane, and takes the first three bytes as blue, green, red.
  xcb_connection_t* c = session().connection();
  auto* r = xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, session().root(), static_cast<int16_t>(x),
                                              static_cast<int16_t>(y), 1, 1, ~0u),
                                nullptr);
  // 0xFFFFFFFF sets the top byte, so no 0xRRGGBB colour can equal it, and a failed read never
  // matches a probe.
  if (!r) return 0xFFFFFFFF;
  const uint8_t* d = xcb_get_image_data(r);
  const uint32_t v = (uint32_t(d[2]) << 16) | (uint32_t(d[1]) << 8) | d[0];
  free(r);
  return v;
}

TEST(QtPanelX11, AnOutlineIsItsLineAloneAndPassesClicksAndTheWheelOn) {
  xcb_connection_t* c = session().connection();
  // A window beneath, listening for presses, and an outline over part of
  // it: root pixels (150, 150) to (350, 250).
  const xcb_window_t below = window_listening_for_presses(0x2080ff);
  // Root x 150 to 350 and y 720 - (470 + 100) = 150 to 250.
  PanelDescription d = describe(PanelRole::ScrollBorder, {150, 720 - 250, 200, 100}, kLevelStatus, PanelKeyboard::Never);
  d.passes_input_through = true;
  d.on_every_workspace = true;
  d.background = OutlineBackground{0xFF3B30, 2.5, 3};
  QtPanelFactory factory;
  std::unique_ptr<Panel> panel = factory.make_panel(d);
  panel->show();
  // Waits for a pixel of the drawn line, not just for mapping, since the line may be painted after
  // the window is viewable.
  ASSERT_TRUE(settle_until([&] { return window_state(window_of(*panel)).viewable && root_pixel(151, 200) == 0xFF3B30; }))
      << "the line shows without a compositor";
  struct Probe {
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {150, 200, 0xFF3B30}, {151, 200, 0xFF3B30}, {349, 200, 0xFF3B30}, {250, 150, 0xFF3B30}, {250, 249, 0xFF3B30},
      // Within the line, and outside it, the window beneath shows.
      {155, 200, 0x2080ff}, {250, 200, 0x2080ff}, {345, 245, 0x2080ff}, {250, 254, 0x2080ff}, {145, 200, 0x2080ff},
  };
  for (const Probe& p : probes) EXPECT_EQ(root_pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;

  // A click and a wheel notch on the line, and on the middle, go to the
  // window beneath.
  std::vector<int> buttons;
  auto take_events = [&] {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      // For button presses, detail holds the button number; in X, 5 is a wheel notch down.
      if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) {
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
        if (b->event == below) buttons.push_back(b->detail);
      }
      free(e);
    }
  };
  // A click and a wheel notch on the left line at (151, 200), then a wheel notch and a click at
  // the middle (250, 200).
  ASSERT_EQ(session().run({"xdotool", "mousemove", "151", "200", "click", "1", "click", "5", "mousemove", "250",
                           "200", "click", "5", "click", "1"})
                .exit_code,
            0);
  EXPECT_TRUE(settle_until([&] {
    take_events();
    return buttons.size() >= 4;
  }));
  // The window beneath must get all four, in the order they were sent.
  EXPECT_EQ(buttons, (std::vector<int>{1, 5, 5, 1}));
  panel.reset();
  session().destroy_window(below);
}

}  // namespace
}  // namespace kv
