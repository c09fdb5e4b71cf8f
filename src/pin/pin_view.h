// The view of a pin: its image, id and scale, and what the user does to it
// (drag, zoom, keys, the context menu). The window draws the image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/image.h"
#include "platform/panel.h"

namespace kv {

class KestrovinPinView : public ViewHooks, public std::enable_shared_from_this<KestrovinPinView> {
 public:
  KestrovinPinView(ImageRef image, uint64_t pin_id, double scale);

  const ImageRef& image() const { return image_; }
  uint64_t pin_id() const { return pin_id_; }
  double scale() const { return scale_; }
  // The pin's window; none once it is closed.
  Panel* window() const { return view_ ? view_->window() : nullptr; }

  void set_view(View* view) override { view_ = view; }
  // A press starts a drag; the second press of a double click closes.
  void mouse_down(const MouseEvent& e) override;
  void mouse_dragged(const MouseEvent& e) override;
  void mouse_up(const MouseEvent& e) override;
  // The context menu, at the pointer.
  void right_mouse_down(const MouseEvent& e) override;
  void scroll_wheel(const ScrollEvent& e) override;
  bool wants_whole_notches() const override { return false; }
  void magnify(const MagnifyEvent& e) override;
  // Escape closes; every other key is taken and does nothing.
  void key_down(const KeyEvent& e) override;
  // Command with 0 (actual size), C (copy), S (save) or W (close).
  bool perform_key_equivalent(const KeyEvent& e) override;
  // Closed through the window manager: the pin closes.
  void close_requested() override { close(); }

  // The actions, also those of the context menu.
  void copy_pin();
  void save_pin();
  // One image pixel per device pixel at the pin's scale.
  void actual_size();
  void close();

 private:
  struct Drag {
    Point mouse;   // where the pointer was pressed (screen coordinates)
    Point origin;  // where the window was then
  };

  ImageRef image_;
  uint64_t pin_id_;
  double scale_;
  View* view_ = nullptr;
  std::optional<Drag> drag_;
};

// Resizes the pin's window to `factor` times its width around the pointer
// (see zoomed_pin_frame). Nothing without a window.
void zoom_pin(KestrovinPinView& view, double factor);

}  // namespace kv
