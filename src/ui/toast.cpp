#include "ui/toast.h"

#include <memory>
#include <optional>

#include "base/slot.h"
#include "base/service.h"
#include "platform/panel.h"
#include "platform/timers.h"
#include "ui/panels.h"

namespace kv {
namespace {

constexpr double kToastSeconds = 1.6;
constexpr double kFontSize = 14;
constexpr double kMarginX = 18, kMarginY = 10;
constexpr double kAboveBottom = 80;

struct ToastPanel {
  std::unique_ptr<Panel> panel;
  std::string message;
};

// The toast on screen now, and the generation of the newest toast, kept
// apart from the panel and read without taking the slot.
struct Toast {
  Slot<ToastPanel> current;
  uint64_t generation = 0;
};

Toast& the_toast() {
  static Toast toast;
  return toast;
}

void drop_current() {
  auto slot = the_toast().current.borrow_mut("toast");
  if (slot.value()) {
    if (slot.value()->panel) slot.value()->panel->hide();
    slot.value().reset();
  }
}

// A newer toast hides itself with its own timer.
void hide_toast_if_current(uint64_t generation) {
  if (generation == the_toast().generation) drop_current();
}

}  // namespace

void show_toast(const std::string& message) {
  drop_current();

  const Size fit = Service<PanelFactory>::get().label_fitting_size(message, kFontSize);
  Point anchor{400, kAboveBottom};
  if (auto screen = screen_under_mouse()) {
    const Rect& v = screen->visible_frame;
    anchor = {v.x + v.width * 0.5, v.y + kAboveBottom};
  }
  const double w = fit.width + 2 * kMarginX, h = fit.height + 2 * kMarginY;
  PanelDescription d = make_hud_panel(PanelRole::Toast, {anchor.x - 0.5 * w, anchor.y, w, h});
  d.passes_input_through = true;  // clicks fall through to what lies beneath
  d.level = kLevelToast;
  d.background = CapsuleBackground{message, kFontSize, {kMarginX, kMarginY}, h * 0.5};
  std::unique_ptr<Panel> panel = make_panel(d);
  panel->show();

  const uint64_t g = ++the_toast().generation;
  {
    auto slot = the_toast().current.borrow_mut("toast");
    slot.value() = ToastPanel{std::move(panel), message};
  }

  Service<Timers>::get().schedule_once(kToastSeconds, [g] { hide_toast_if_current(g); });
}

void hide_toast() { drop_current(); }

const std::string* current_toast_message() {
  auto slot = the_toast().current.try_borrow();
  if (!slot || !slot->value()) return nullptr;
  return &slot->value()->message;
}

}  // namespace kv
