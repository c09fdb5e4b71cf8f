#include "overlay/windows/overlay_view.h"

#include <QPainter>

#include "base/service.h"
#include "overlay/draw/draw_overlay.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/dispatch.h"
#include "overlay/editor/keyboard.h"
#include "overlay/editor/mouse.h"
#include "overlay/editor/overlay_state.h"
#include "platform/application.h"
#include "platform/qt/fonts.h"
#include "platform/timers.h"

namespace kv {
namespace {

// One display's view: each event borrows the overlay slot, runs its handler
// and, with the slot released, hands the handler's code to the dispatcher.
// An event that finds the slot borrowed (a handler is running) or empty
// skips its change.
class KestrovinOverlayView : public ViewHooks {
 public:
  explicit KestrovinOverlayView(uint64_t display) : display_(display) {}

  void set_view(View* view) override { view_ = view; }

  void begin_frame() override { frame_time_ = Service<Clock>::get().now(); }

  void draw(QPainter& painter, Rect bounds) override {
    auto state = overlay_slot().try_borrow();
    if (!state || !state->value()) return;
    draw_overlay(**state, display_, painter, bounds, frame_time_);
  }

  void mouse_down(const MouseEvent& e) override { run([&](OverlayState& s) { return overlay_mouse_down(s, display_, e); }); }
  void mouse_dragged(const MouseEvent& e) override {
    run([&](OverlayState& s) { return overlay_mouse_dragged(s, display_, e); });
  }
  void mouse_up(const MouseEvent& e) override {
    run([&](OverlayState& s) { return overlay_mouse_up(s, display_, e); });
    update_cursor(e.location);
  }
  void mouse_moved(const MouseEvent& e) override {
    // The panel under the pointer takes the keyboard.
    if (view_ && view_->window() && !view_->window()->has_keyboard()) view_->window()->take_keyboard();
    run([&](OverlayState& s) { return overlay_mouse_moved(s, display_, e); });
    update_cursor(e.location);
  }
  void right_mouse_down(const MouseEvent&) override {
    Slot<OverlayState>& slot = overlay_slot();
    if (slot.is_borrowed() || !slot.has_value()) return;
    perform_overlay_action(OverlayAction::Close);
  }
  void scroll_wheel(const ScrollEvent& e) override {
    run([&](OverlayState& s) { return overlay_scroll_wheel(s, display_, e); });
  }
  void cursor_update(const MouseEvent& e) override { update_cursor(e.location); }
  void key_down(const KeyEvent& k) override {
    run([&](OverlayState& s) { return overlay_key_down(s, display_, k); });
  }
  bool perform_key_equivalent(const KeyEvent& k) override {
    return run([&](OverlayState& s) { return overlay_perform_key_equivalent(s, display_, k); });
  }

 private:
  // True when the handler ran and gave a code the dispatcher takes.
  template <typename Handler>
  bool run(Handler handler) {
    OverlayAction code;
    {
      auto slot = overlay_slot().try_borrow_mut();
      if (!slot || !slot->value()) return false;
      code = handler(**slot);
    }
    if (code == OverlayAction::NotHandled) return false;
    perform_overlay_action(code);
    return true;
  }

  void update_cursor(Point p) {
    CursorKind cursor;
    {
      auto state = overlay_slot().try_borrow();
      if (!state || !state->value()) return;
      cursor = overlay_cursor_for(**state, display_, p);
    }
    Service<Application>::get().set_cursor(cursor);
  }

  const uint64_t display_;
  View* view_ = nullptr;
  double frame_time_ = 0;  // the moment the frame being drawn shows
};

}  // namespace

LiveOverlayViews::LiveOverlayViews() { load_program_fonts(); }

std::shared_ptr<ViewHooks> LiveOverlayViews::make_overlay_view(uint64_t display_index) {
  return std::make_shared<KestrovinOverlayView>(display_index);
}

Size LiveOverlayViews::text_size(std::string_view text, double size) const { return measure_text(text, size); }

}  // namespace kv
