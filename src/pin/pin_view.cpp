#include "pin/pin_view.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/service.h"
#include "base/text.h"
#include "image/copy_to_pasteboard.h"
#include "image/save_outcome.h"
#include "image/save_with_panel.h"
#include "pin/pin.h"
#include "pin/pin_zoom.h"
#include "platform/menu.h"
#include "platform/screens.h"
#include "ui/texts.h"
#include "ui/toast.h"

namespace kv {
namespace {

Point mouse_location() { return Service<Screens>::get().mouse_location(); }

bool is_open(uint64_t pin_id) {
  const std::vector<uint64_t> ids = open_pin_ids();
  return std::find(ids.begin(), ids.end(), pin_id) != ids.end();
}

// The context menu of one pin, made afresh for each right click. It is its
// items' target, and the menu layer keeps it alive while an item's action
// runs; it reaches the pin only while the pin is open.
class PinContextMenu : public Menu, public MenuTarget {
 public:
  explicit PinContextMenu(std::weak_ptr<KestrovinPinView> view) : view_(std::move(view)) {
    // The keys are Command (Control or Super) with these; the labels show
    // Control.
    add("Copy", "copyPin:", "c");
    add("Save\u2026", "savePin:", "s");
    add("Actual Size", "actualSize:", "0");
    add("Close", "closePin:", "");
  }

  void perform_action(std::string_view action, const MenuItem*) override {
    const std::shared_ptr<KestrovinPinView> view = view_.lock();
    if (!view || !is_open(view->pin_id())) return;
    if (action == "copyPin:") {
      view->copy_pin();
    } else if (action == "savePin:") {
      view->save_pin();
    } else if (action == "actualSize:") {
      view->actual_size();
    } else if (action == "closePin:") {
      view->close();
    }
  }

 private:
  void add(const char* title, const char* action, const char* key) {
    MenuItem item;
    item.title = title;
    item.action = action;
    item.target = this;
    item.key_equivalent = key;
    item.key_equivalent_modifier_mask = kModifierControl;
    add_item(std::move(item));
  }

  std::weak_ptr<KestrovinPinView> view_;
};

}  // namespace

KestrovinPinView::KestrovinPinView(ImageRef image, uint64_t pin_id, double scale)
    : image_(std::move(image)), pin_id_(pin_id), scale_(scale) {}

void KestrovinPinView::mouse_down(const MouseEvent& e) {
  drag_.reset();
  if (e.click_count > 1) {
    close();
    return;
  }
  if (Panel* w = window()) {
    const Rect f = w->frame();
    drag_ = Drag{e.screen_location, {f.x, f.y}};
  }
}

// The pointer's place in screen coordinates, as the event saw it: the
// window may have moved since, so its place in the view would mislead.
void KestrovinPinView::mouse_dragged(const MouseEvent& e) {
  Panel* w = window();
  if (!drag_ || !w) return;
  const Point m = e.screen_location;
  Rect f = w->frame();
  f.x = drag_->origin.x + (m.x - drag_->mouse.x);
  f.y = drag_->origin.y + (m.y - drag_->mouse.y);
  w->set_frame(f);
}

void KestrovinPinView::mouse_up(const MouseEvent&) { drag_.reset(); }

void KestrovinPinView::right_mouse_down(const MouseEvent&) {
  Service<ContextMenus>::get().pop_up_context_menu(std::make_shared<PinContextMenu>(weak_from_this()),
                                                   mouse_location());
}

void KestrovinPinView::scroll_wheel(const ScrollEvent& e) {
  if (const std::optional<double> factor = scroll_zoom_factor(e.scrolling_delta_y, e.has_precise_scrolling_deltas))
    zoom_pin(*this, *factor);
}

void KestrovinPinView::magnify(const MagnifyEvent& e) { zoom_pin(*this, 1 + e.magnification); }

void KestrovinPinView::key_down(const KeyEvent& e) {
  if (e.key_code == kKeyEscape) close();
}

bool KestrovinPinView::perform_key_equivalent(const KeyEvent& e) {
  if (e.characters_ignoring_modifiers.empty()) return false;
  const std::string key = ascii_lowercase(e.characters_ignoring_modifiers);
  if (!(e.modifier_flags & kModifierCommand) || key.size() != 1) return false;
  switch (key[0]) {
    case '0': actual_size(); return true;
    case 'c': copy_pin(); return true;
    case 's': save_pin(); return true;
    case 'w': close(); return true;
    default: return false;
  }
}

void KestrovinPinView::copy_pin() {
  if (copy_image_to_pasteboard(image_)) show_toast(kCopiedToClipboardMessage);
}

void KestrovinPinView::save_pin() {
  if (const std::optional<std::string> message = save_outcome_message(save_image_with_panel(image_)))
    show_toast(*message);
}

void KestrovinPinView::actual_size() {
  if (!view_ || !(view_->bounds().width > 0)) return;
  Panel* w = window();
  if (!w) return;
  // The view fills the window: its width is the window's.
  zoom_pin(*this, (image_->width() / scale_) / w->frame().width);
}

void KestrovinPinView::close() { close_pin(pin_id_); }

void zoom_pin(KestrovinPinView& view, double factor) {
  Panel* w = view.window();
  if (!w) return;
  const Image& image = *view.image();
  w->set_frame(zoomed_pin_frame(w->frame(), image.width(), image.height(), factor, mouse_location()));
}

}  // namespace kv
