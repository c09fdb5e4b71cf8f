// Copying a whole 3840 x 2160 display with Ctrl+C, the whole application
// running under a private Xvfb: from the key press to the moment the
// clipboard answers another client that it offers image/png. And pinning
// it with f: from the key press to the pin on the screen.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "support/launched_app.h"
#include "support/screenshot_picture.h"
#include "support/xvfb_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using kv::testing::XvfbSession;

constexpr int kWidth = 3840, kHeight = 2160;

constexpr xcb_keysym_t kControl = 0xffe3, kShift = 0xffe1, kSuper = 0xffeb, kEscape = 0xff1b;

// The application on a 3840 x 2160 screen showing a screenshot-like
// picture, and an X client of our own that types and reads the clipboard.
class CopySession {
 public:
  CopySession() {
    kv::testing::XvfbOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.window_manager = true;
    o.tray = true;
    x_ = std::make_unique<XvfbSession>(o);
    show_picture();
    c_ = xcb_connect(x_->display().c_str(), nullptr);
    if (xcb_connection_has_error(c_)) throw std::runtime_error("cannot connect to the private display");
    keyboard_ = std::make_unique<kv::testing::XTestKeyboard>(c_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    own_window_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, own_window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    png_ = atom("image/png");
    answer_ = atom("KV_BENCH_ANSWER");
    app_ = std::make_unique<kv::testing::LaunchedApp>(*x_, KV_APP_PATH);
  }
  ~CopySession() {
    app_.reset();
    keyboard_.reset();
    xcb_disconnect(c_);
  }

  // Opens the overlay and selects the whole display.
  void open_and_select_all() {
    for (int attempt = 0; attempt < 50 && !overlay_open(); ++attempt) {
      keys({kSuper, kShift, '2'});
      XvfbSession::wait_until([&] { return overlay_open(); }, 0.5);
    }
    if (!overlay_open()) throw std::runtime_error("the overlay did not open");
    keys({kControl, 'a'});
    // Ctrl+A has been handled once a round trip through the server and a
    // short pause have passed; the overlay stays open either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  // Takes the clipboard for this client, so that the copy must take it
  // back.
  void clear_clipboard() {
    xcb_set_selection_owner(c_, own_window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    wait_for_owner([&](xcb_window_t w) { return w == own_window_; });
  }

  // Presses Ctrl+C; the seconds until the clipboard offers image/png.
  double copy_and_time() {
    const auto start = Clock::now();
    keys({kControl, 'c'});
    wait_for_owner([&](xcb_window_t w) { return w != own_window_ && w != XCB_NONE; });
    while (!offers_png()) {
      if (std::chrono::duration<double>(Clock::now() - start).count() > 10)
        throw std::runtime_error("the clipboard never offered image/png");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    XvfbSession::wait_until([&] { return !overlay_open(); }, 5);
    return seconds;
  }

  // Puts the picture below every other window, where a desktop's windows
  // are: the window manager keeps its windows above it.
  void lower_picture() {
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c_, picture_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(c_);
  }

  // Presses f; the seconds until the pin of the whole display is on the
  // screen, told by its border: a light line over the screen's left edge.
  // Escape then closes the pin.
  double pin_and_time() {
    const int x = 0, y = kHeight / 2 + 7;
    const uint32_t screen = root_pixel(x, y);
    auto lightened = [&](uint32_t p) {
      for (int shift : {0, 8, 16}) {
        const int want = static_cast<int>(((screen >> shift) & 0xff) * 0.75 + 255 * 0.25 + 0.5);
        if (std::abs(static_cast<int>((p >> shift) & 0xff) - want) > 1) return false;
      }
      return true;
    };
    const auto start = Clock::now();
    keys({'f'});
    while (!lightened(root_pixel(x, y))) {
      if (std::chrono::duration<double>(Clock::now() - start).count() > 10)
        throw std::runtime_error("the pin never showed");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (overlay_open()) throw std::runtime_error("the overlay is still open under the pin");
    keys({kEscape});
    if (!XvfbSession::wait_until([&] { return root_pixel(x, y) == screen; }, 10))
      throw std::runtime_error("the pin did not close");
    return seconds;
  }

  // The size of the PNG a paste gets.
  size_t pasted_png_size() {
    CommandResult r = x_->run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, 20);
    return r.output.size();
  }

 private:
  using CommandResult = kv::testing::CommandResult;

  void show_picture() {
    const QImage picture = kv::testing::screenshot_picture(kWidth, kHeight);
    kv::testing::TestWindowSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.override_redirect = true;
    spec.picture.resize(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
      for (int x = 0; x < kWidth; ++x) spec.picture[static_cast<size_t>(y) * kWidth + x] = row[x] & 0xffffff;
    }
    picture_ = x_->create_window(spec);
  }

  // A root pixel as 0xRRGGBB.
  uint32_t root_pixel(int x, int y) {
    auto* r = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr);
    uint32_t p = 0;
    if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&p, xcb_get_image_data(r), 4);
    std::free(r);
    return p & 0xffffff;
  }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }

  void keys(std::initializer_list<xcb_keysym_t> syms) { keyboard_->keys(syms); }

  // A viewable override-redirect window of the application as wide as
  // the screen.
  bool overlay_open() {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!tree) return false;
    bool open = false;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !open; ++i) {
      auto* attr = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]), nullptr);
      const bool candidate = attr && attr->override_redirect && attr->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attr);
      if (!candidate) continue;
      auto* cls = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, kids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
      if (cls) {
        const std::string_view v(static_cast<const char*>(xcb_get_property_value(cls)),
                                 static_cast<size_t>(xcb_get_property_value_length(cls)));
        open = v.find("estrovin") != std::string_view::npos;
      }
      std::free(cls);
    }
    std::free(tree);
    return open;
  }

  template <typename Pred>
  void wait_for_owner(Pred pred) {
    const auto start = Clock::now();
    for (;;) {
      auto* r = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
      const xcb_window_t owner = r ? r->owner : XCB_NONE;
      std::free(r);
      if (pred(owner)) return;
      if (std::chrono::duration<double>(Clock::now() - start).count() > 10)
        throw std::runtime_error("the clipboard owner did not change");
    }
  }

  // Asks the clipboard's owner for its targets, as a pasting program does.
  bool offers_png() {
    xcb_delete_property(c_, own_window_, answer_);
    xcb_convert_selection(c_, own_window_, clipboard_, targets_, answer_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    for (;;) {
      xcb_generic_event_t* e = xcb_wait_for_event(c_);
      if (!e) throw std::runtime_error("the X connection broke");
      const bool notify = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
      const xcb_atom_t property = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
      std::free(e);
      if (!notify) continue;
      if (property == XCB_NONE) return false;
      auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 1, own_window_, answer_, XCB_ATOM_ATOM, 0, 256),
                                       nullptr);
      bool png = false;
      if (r && r->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) png = png || atoms[i] == png_;
      }
      std::free(r);
      return png;
    }
  }

  std::unique_ptr<XvfbSession> x_;
  xcb_connection_t* c_ = nullptr;
  std::unique_ptr<kv::testing::XTestKeyboard> keyboard_;
  xcb_window_t root_ = 0, own_window_ = 0, picture_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, png_ = 0, answer_ = 0;
  std::unique_ptr<kv::testing::LaunchedApp> app_;
};

// The picture is drawn offscreen, before the private display exists.
void start_offscreen_qt() {
  static int argc = 1;
  static char name[] = "copy_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
}

void BM_CopyWholeDisplay4K(benchmark::State& state) {
  start_offscreen_qt();
  CopySession s;
  size_t png_size = 0;
  for (auto _ : state) {
    s.clear_clipboard();
    s.open_and_select_all();
    state.SetIterationTime(s.copy_and_time());
    if (!png_size) png_size = s.pasted_png_size();
  }
  state.counters["png_bytes"] = static_cast<double>(png_size);
}
BENCHMARK(BM_CopyWholeDisplay4K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PinWholeDisplay4K(benchmark::State& state) {
  start_offscreen_qt();
  CopySession s;
  s.lower_picture();
  for (auto _ : state) {
    s.open_and_select_all();
    state.SetIterationTime(s.pin_and_time());
  }
}
BENCHMARK(BM_PinWholeDisplay4K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
