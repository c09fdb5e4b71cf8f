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

Slot<ToastPanel>& toast_slot() {
  static Slot<ToastPanel> slot;
  return slot;
}

// Kept apart from the panel and read without taking the slot.
uint64_t toast_generation = 0;

void drop_current() {
  auto slot = toast_slot().borrow_mut("toast");
  if (slot.value()) {
    if (slot.value()->panel) slot.value()->panel->orderOut();
    slot.value().reset();
  }
}

// A newer toast hides itself with its own timer.
void hide_toast_if_current(uint64_t generation) {
  if (generation == toast_generation) drop_current();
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
  auto panel = make_hud_panel({anchor.x - 0.5 * w, anchor.y, w, h});
  panel->setIgnoresMouseEvents(true);
  panel->setLevel(kLevelToast);
  panel->setCapsuleLabel(message, kFontSize, {kMarginX, kMarginY}, h * 0.5);
  panel->orderFrontRegardless();

  const uint64_t g = ++toast_generation;
  {
    auto slot = toast_slot().borrow_mut("toast");
    slot.value() = ToastPanel{std::move(panel), message};
  }

  Service<Timers>::get().schedule_once(kToastSeconds, [g] { hide_toast_if_current(g); });
}

void hide_toast() { drop_current(); }


const std::string* current_toast_message() {
  auto slot = toast_slot().try_borrow();
  if (!slot || !slot->value()) return nullptr;
  return &slot->value()->message;
}

}  // namespace kv
