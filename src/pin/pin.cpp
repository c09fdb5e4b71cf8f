#include "pin/pin.h"

#include <cmath>
#include <memory>

#include "pin/pin_list.h"
#include "pin/pin_view.h"
#include "pin/pin_zoom.h"
#include "ui/panels.h"

namespace kv {

void create_pin(ImageRef image, Rect frame, double scale) {
  if (!image) return;
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  const uint64_t pin_id = take_next_pin_id();

  PanelDescription d = make_key_panel(PanelRole::Pin, bounded_pin_frame(frame));
  d.level = kLevelFloating;
  d.shadow = true;
  d.on_every_workspace = true;
  // The window draws the image stretched over itself, pixel for pixel at
  // its own size; the view takes the input.
  d.background = ImageBackground{image, scale};
  d.border = PanelBorder{1.0, 1.0, 0.25};
  d.content = std::make_shared<KestrovinPinView>(std::move(image), pin_id, scale);
  std::unique_ptr<Panel> window = make_panel(d);
  window->show();
  window->take_keyboard();

  add_pin_entry({pin_id, std::move(window)});
}

void close_pin(uint64_t pin_id) {
  // The entry leaves the list before the window is touched.
  std::unique_ptr<Panel> window = remove_pin_entry(pin_id);
  if (!window) return;
  window->hide();
  window.reset();
}

void close_all_pins() {
  PinList gone;
  {
    auto list = pin_list_slot().borrow_mut("pin list");
    if (list.value()) gone.swap(*list);
  }
  for (PinEntry& entry : gone) {
    entry.window->hide();
    entry.window.reset();
  }
}

}  // namespace kv
