// Fakes of the platform interfaces for display-free tests. Each fake records
// what the program asked of it; tests install them with Service<T>::Scoped
// (FakePlatform installs the whole set for the length of a test).
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/service.h"
#include "platform/active_window.h"
#include "platform/application.h"
#include "platform/dispatch.h"
#include "platform/folder_chooser.h"
#include "platform/key_grab.h"
#include "platform/login_item.h"
#include "platform/menu.h"
#include "platform/modal_windows.h"
#include "platform/panel.h"
#include "platform/pasteboard.h"
#include "platform/save_panel.h"
#include "platform/screen_access.h"
#include "platform/screens.h"
#include "platform/timers.h"

namespace kv::testing {

class FakeClock : public Clock {
 public:
  double now() const override { return t; }
  double t = 1000.0;
};

// Timers that fire only when the test advances the fake clock.
class FakeTimers : public Timers {
 public:
  explicit FakeTimers(FakeClock* clock) : clock_(clock) {}

  struct Entry : Timer {
    double due = 0, interval = 0;
    bool repeating = false, valid = true;
    std::function<void()> fn;
    void invalidate() override { valid = false; }
    bool is_valid() const override { return valid; }
  };

  std::shared_ptr<Timer> schedule_once(double seconds, std::function<void()> fn) override {
    return add(seconds, false, std::move(fn));
  }
  std::shared_ptr<Timer> schedule_repeating(double seconds, std::function<void()> fn) override {
    return add(seconds, true, std::move(fn));
  }

  // Moves the clock forward, firing every due timer in time order.
  void advance(double seconds) {
    const double end = clock_->t + seconds;
    for (;;) {
      std::shared_ptr<Entry> next;
      for (auto& e : entries_)
        if (e->valid && e->due <= end && (!next || e->due < next->due)) next = e;
      if (!next) break;
      clock_->t = std::max(clock_->t, next->due);
      if (next->repeating) {
        next->due += next->interval;
      } else {
        next->valid = false;
      }
      auto fn = next->fn;
      fn();
    }
    clock_->t = end;
    std::erase_if(entries_, [](auto& e) { return !e->valid; });
  }
  size_t pending() const {
    return std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e->valid; });
  }

 private:
  std::shared_ptr<Timer> add(double seconds, bool repeating, std::function<void()> fn) {
    auto e = std::make_shared<Entry>();
    e->due = clock_->t + seconds;
    e->interval = seconds;
    e->repeating = repeating;
    e->fn = std::move(fn);
    entries_.push_back(e);
    return e;
  }
  FakeClock* clock_;
  std::vector<std::shared_ptr<Entry>> entries_;
};

// A main queue that runs only when the test drains it; callable from any
// thread. The test's own thread counts as the main thread.
class FakeDispatch : public Dispatch {
 public:
  void post_main(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mu_);
    main_.push_back(std::move(fn));
  }
  void post_background(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mu_);
    background_.push_back(std::move(fn));
  }
  bool is_main_thread() const override { return std::this_thread::get_id() == main_id_; }

  // Runs main-queue work (also work posted while draining); returns how
  // many blocks ran.
  size_t drain_main() {
    size_t n = 0;
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (main_.empty()) return n;
        fn = std::move(main_.front());
        main_.pop_front();
      }
      fn();
      ++n;
    }
  }
  // Runs the background work posted so far, on the test's thread, in
  // posting order; returns how many blocks ran.
  size_t drain_background() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(mu_);
      work.swap(background_);
    }
    for (auto& fn : work) fn();
    return work.size();
  }

 private:
  mutable std::mutex mu_;
  std::deque<std::function<void()>> main_, background_;
  std::thread::id main_id_ = std::this_thread::get_id();
};

class FakeApplication : public Application {
 public:
  void activate() override { ++activations; }
  void terminate() override { ++terminations; }
  void order_front_about_panel() override { ++about_panels; }
  void open_url(const std::string& url, std::function<void(const std::string& reason)> on_failure) override {
    opened.push_back(url);
    if (open_failure && on_failure) on_failure(*open_failure);
  }
  void set_cursor(CursorKind c) override { cursors.push_back(c); }

  int activations = 0, terminations = 0, about_panels = 0;
  std::optional<std::string> open_failure;  // the reason every open fails with
  std::vector<std::string> opened;
  std::vector<CursorKind> cursors;
};

class FakeScreens : public Screens {
 public:
  std::vector<ScreenInfo> screens() const override { return list; }
  std::optional<ScreenInfo> main_screen() const override {
    if (list.empty()) return std::nullopt;
    return list.front();
  }
  Point mouse_location() const override { return mouse; }

  std::vector<ScreenInfo> list;
  Point mouse;
};

class FakeView : public View {
 public:
  explicit FakeView(std::shared_ptr<ViewHooks> h, Panel* p) : hooks(std::move(h)), panel(p) {}
  void set_needs_display() override { ++redraws; }
  void set_needs_display_in_rect(Rect r) override {
    ++redraws;
    areas.push_back(r);
  }
  Rect bounds() const override { return bounds_rect; }
  Panel* window() const override { return panel; }

  std::shared_ptr<ViewHooks> hooks;
  Panel* panel;
  Rect bounds_rect;
  int redraws = 0;             // requests of either kind
  std::vector<Rect> areas;  // the areas asked for, in order
};

// A panel made from its description, which stays readable; its view wraps
// the description's content.
class FakePanel : public Panel {
 public:
  explicit FakePanel(PanelDescription d) : description(std::move(d)) {
    for (const PanelLabel& l : description.labels) label_texts.push_back(l.text);
    if (description.content) {
      content_view = std::make_shared<FakeView>(description.content, this);
      content_view->bounds_rect = {0, 0, description.frame.width, description.frame.height};
      description.content->set_view(content_view.get());
    }
  }
  std::shared_ptr<View> view() const override { return content_view; }
  void show() override {
    visible = true;
    if (order_log) order_log->push_back(this);
  }
  void hide() override { visible = false; }
  void take_keyboard() override {
    if (description.keyboard == PanelKeyboard::Never || !visible) return;
    key = true;
    if (key_log) key_log->push_back(this);
  }
  bool has_keyboard() const override { return key; }
  bool is_visible() const override { return visible; }
  Rect frame() const override { return description.frame; }
  void set_label_text(size_t index, const std::string& text) override {
    if (index < label_texts.size()) label_texts[index] = text;
  }
  // Clicks the button titled `title`, as the platform would: nothing once
  // the program has dropped the panel. False when there is no such button.
  bool click(const std::string& title) {
    for (const PanelButton& b : description.buttons)
      if (b.title == title) {
        if (dropped || !visible) return true;
        auto action = b.action;
        action();
        return true;
      }
    return false;
  }

  // The view follows the panel.
  void set_frame(Rect f) override {
    description.frame = f;
    frames_set.push_back(f);
    if (content_view) content_view->bounds_rect = {0, 0, f.width, f.height};
  }

  PanelDescription description;
  std::vector<Rect> frames_set;
  std::vector<std::string> label_texts;  // as shown now
  std::shared_ptr<FakeView> content_view;
  bool visible = false, key = false;
  std::vector<FakePanel*>* order_log = nullptr;
  std::vector<FakePanel*>* key_log = nullptr;
  bool dropped = false;  // the program let go of it
};

// What the program holds: forwards to a FakePanel that the factory keeps, so
// tests can look at a panel after the program has dropped it.
class FakePanelHandle : public Panel {
 public:
  explicit FakePanelHandle(std::shared_ptr<FakePanel> p) : p_(std::move(p)) {}
  ~FakePanelHandle() override { p_->dropped = true; }
  std::shared_ptr<View> view() const override { return p_->view(); }
  void show() override { p_->show(); }
  void hide() override { p_->hide(); }
  void take_keyboard() override { p_->take_keyboard(); }
  bool has_keyboard() const override { return p_->has_keyboard(); }
  bool is_visible() const override { return p_->is_visible(); }
  Rect frame() const override { return p_->frame(); }
  void set_frame(Rect f) override { p_->set_frame(f); }
  void set_label_text(size_t index, const std::string& text) override { p_->set_label_text(index, text); }

 private:
  std::shared_ptr<FakePanel> p_;
};

class FakePanelFactory : public PanelFactory {
 public:
  std::unique_ptr<Panel> make_panel(const PanelDescription& d) override {
    auto p = std::make_shared<FakePanel>(d);
    p->order_log = &order_log;
    p->key_log = &key_log;
    made.push_back(p);
    return std::make_unique<FakePanelHandle>(p);
  }
  // Every character 7 pt wide, a line 17 pt tall.
  Size label_fitting_size(const std::string& text, double font_size) const override {
    return {7.0 * static_cast<double>(text.size()), 17.0};
  }

  // Every panel made, in order; they stay readable after the program drops
  // them (`dropped` tells).
  std::vector<std::shared_ptr<FakePanel>> made;
  std::vector<FakePanel*> order_log, key_log;
  FakePanel* last() const { return made.empty() ? nullptr : made.back().get(); }
};

// Context menus: each pop-up is recorded with its menu, which stays alive.
class FakeContextMenus : public ContextMenus {
 public:
  struct PopUp {
    std::shared_ptr<Menu> menu;
    Point location;
  };
  void pop_up_context_menu(std::shared_ptr<Menu> menu, Point location) override {
    pop_ups.push_back({std::move(menu), location});
  }
  // Chooses the item titled `title` of the last menu, as the user would.
  bool choose(const std::string& title) {
    if (pop_ups.empty()) return false;
    std::shared_ptr<Menu> menu = pop_ups.back().menu;  // alive while the action runs
    for (const MenuItem& item : menu->items)
      if (item.title == title && item.target && !item.action.empty()) {
        item.target->perform_action(item.action, &item);
        return true;
      }
    return false;
  }
  std::vector<PopUp> pop_ups;
};

class FakeScreenAccess : public ScreenAccess {
 public:
  bool preflight() const override { return granted; }
  void request() override { ++requests; }
  std::string settings_url() const override { return url; }
  bool granted = true;
  int requests = 0;
  std::string url = "x-settings://screen-recording";
};

class FakeLoginItem : public LoginItemService {
 public:
  int status() const override { return current; }
  bool register_item(std::string* error) override { return change(1, error); }
  bool unregister_item(std::string* error) override { return change(0, error); }
  int current = 0;
  std::optional<std::string> fail_with;
  std::vector<std::string> calls;

 private:
  bool change(int to, std::string* error) {
    calls.push_back(to ? "register" : "unregister");
    if (fail_with) {
      if (error) *error = *fail_with;
      return false;
    }
    current = to;
    return true;
  }
};

// Hot keys: records what is grabbed; `taken` combinations are refused as
// another application's. press() delivers an event as the event loop would.
class FakeKeyGrab : public KeyGrab {
 public:
  struct Grab {
    uint32_t key_code = 0, modifiers = 0;
    HotKeyId id;
  };
  bool install_handler(std::function<int(const HotKeyEvent&)> h) override {
    ++handler_installs;
    handler = std::move(h);
    return true;
  }
  KeyGrabStatus register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) override {
    calls.push_back("register " + std::to_string(key_code) + " " + std::to_string(modifiers));
    for (auto& [k, m] : taken)
      if (k == key_code && m == modifiers) return KeyGrabStatus::taken;
    const HotKeyRef r = next_ref++;
    active[r] = {key_code, modifiers, id};
    if (ref) *ref = r;
    return KeyGrabStatus::ok;
  }
  bool unregister_hot_key(HotKeyRef ref) override {
    calls.push_back("unregister");
    return active.erase(ref) > 0;
  }
  // Delivers a press of the hot key `id` (or an event without an id).
  int press(std::optional<HotKeyId> id) { return handler ? handler(HotKeyEvent{id}) : -1; }

  std::function<int(const HotKeyEvent&)> handler;
  int handler_installs = 0;
  std::vector<std::pair<uint32_t, uint32_t>> taken;
  std::map<HotKeyRef, Grab> active;
  std::vector<std::string> calls;
  HotKeyRef next_ref = 1;
};

class FakeFolderChooser : public FolderChooser {
 public:
  std::optional<std::string> choose_folder(const std::string& start) override {
    starts.push_back(start);
    return answer;
  }
  std::optional<std::string> answer;  // none: the user cancelled
  std::vector<std::string> starts;
};

class FakeModalWindows : public ModalWindows {
 public:
  bool modal_window_open() const override { return open; }
  bool open = false;
};

class FakeStatusItem : public StatusItem {
 public:
  void set_symbol_image(const std::string& symbol, const std::string&) override { this->symbol = symbol; }
  void set_menu(std::shared_ptr<Menu> m) override {
    menu_ = std::move(m);
    ++menus_set;
  }
  std::shared_ptr<Menu> menu() const override { return menu_; }
  void pop_up_menu(Point location) override { pop_ups.push_back(location); }

  std::string symbol;
  int menus_set = 0;
  std::vector<Point> pop_ups;

 private:
  std::shared_ptr<Menu> menu_;
};

// Hands out one FakeStatusItem; `item` stays readable after the program
// dropped it.
class FakeStatusBar : public StatusBar {
 public:
  class Handle : public StatusItem {
   public:
    explicit Handle(std::shared_ptr<FakeStatusItem> i) : i_(std::move(i)) {}
    void set_symbol_image(const std::string& s, const std::string& d) override { i_->set_symbol_image(s, d); }
    void set_menu(std::shared_ptr<Menu> m) override { i_->set_menu(std::move(m)); }
    std::shared_ptr<Menu> menu() const override { return i_->menu(); }
    void pop_up_menu(Point p) override { i_->pop_up_menu(p); }

   private:
    std::shared_ptr<FakeStatusItem> i_;
  };
  std::unique_ptr<StatusItem> status_item() override {
    item = std::make_shared<FakeStatusItem>();
    return std::make_unique<Handle>(item);
  }
  std::shared_ptr<FakeStatusItem> item;
};

class FakePasteboard : public Pasteboard {
 public:
  bool set_text(const std::string& text) override {
    if (refuse) return false;
    texts.push_back(text);
    return true;
  }
  bool set_png(std::string png) override {
    if (refuse) return false;
    pngs.push_back(std::move(png));
    return true;
  }
  bool refuse = false;             // the clipboard takes nothing
  std::vector<std::string> texts;  // every text placed, in order
  std::vector<std::string> pngs;   // every PNG file placed, in order
};

class FakeSavePanel : public SavePanel {
 public:
  std::optional<std::string> choose_save_path(const std::string& folder, const std::string& name) override {
    runs.push_back({folder, name});
    if (on_run) on_run();
    return answer;
  }
  std::optional<std::string> answer;  // none: the user cancelled
  std::function<void()> on_run;       // while the dialog is up
  std::vector<std::pair<std::string, std::string>> runs;  // folder, proposed name
};

class FakeActiveWindow : public ActiveWindow {
 public:
  std::optional<Id> active_window() override { return active; }
  void activate_window(Id window) override {
    activated.push_back(window);
    active = window;
  }
  std::optional<Id> active;
  std::vector<Id> activated;
};

// Installs one of each fake for the length of a test.
struct FakePlatform {
  FakeClock clock;
  FakeTimers timers{&clock};
  FakeDispatch dispatch;
  FakeApplication app;
  FakeScreens screens;
  FakePanelFactory panels;
  FakeScreenAccess access;
  FakeLoginItem login;
  FakeKeyGrab key_grab;
  FakeFolderChooser folder_chooser;
  FakeModalWindows modal_windows;
  FakeStatusBar status_bar;
  FakePasteboard pasteboard;
  FakeSavePanel save_panel;
  FakeActiveWindow active_window;
  FakeContextMenus context_menus;

  Service<Clock>::Scoped s1{&clock};
  Service<Timers>::Scoped s2{&timers};
  Service<Dispatch>::Scoped s3{&dispatch};
  Service<Application>::Scoped s4{&app};
  Service<Screens>::Scoped s5{&screens};
  Service<PanelFactory>::Scoped s6{&panels};
  Service<ScreenAccess>::Scoped s7{&access};
  Service<LoginItemService>::Scoped s8{&login};
  Service<KeyGrab>::Scoped s9{&key_grab};
  Service<FolderChooser>::Scoped s10{&folder_chooser};
  Service<ModalWindows>::Scoped s11{&modal_windows};
  Service<StatusBar>::Scoped s12{&status_bar};
  Service<Pasteboard>::Scoped s13{&pasteboard};
  Service<SavePanel>::Scoped s14{&save_panel};
  Service<ActiveWindow>::Scoped s15{&active_window};
  Service<ContextMenus>::Scoped s16{&context_menus};
};

}  // namespace kv::testing
