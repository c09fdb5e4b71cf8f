#include "overlay/windows/overlay_view.h"

#include <QPainter>

#include "overlay/draw/draw_overlay.h"
#include "overlay/mod/dispatch.h"
#include "overlay/mod/overlay_state.h"

namespace kv {
namespace {

class KestrovinOverlayView : public ViewHooks {
 public:
  explicit KestrovinOverlayView(uint64_t display) : display_(display) {}

  void draw(QPainter& painter, Rect bounds) override {
    auto state = overlay_slot().try_borrow();
    if (!state || !state->value()) return;  // a handler holds it: draw nothing
    draw_overlay(**state, display_, painter, bounds);
  }

  void right_mouse_down(const MouseEvent&) override {
    Slot<OverlayState>& slot = overlay_slot();
    if (slot.is_borrowed() || !slot.has_value()) return;
    perform_overlay_action(OverlayAction::Close);
  }

 private:
  const uint64_t display_;
};

}  // namespace

std::shared_ptr<ViewHooks> LiveOverlayViews::make_overlay_view(uint64_t display_index) {
  return std::make_shared<KestrovinOverlayView>(display_index);
}

}  // namespace kv
