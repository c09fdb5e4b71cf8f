// Borderless panels and the views inside them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/geometry.h"
#include "platform/events.h"
#include "platform/image.h"

class QPainter;

namespace kv {

class Panel;

// What a program view does; the platform calls these on the main thread.
// Drawing gets a painter whose origin is the view's top-left corner, in
// points, y downward.
class View;

class ViewHooks {
 public:
  virtual ~ViewHooks() = default;
  // The view the platform made around these hooks; set once, before any
  // event.
  virtual void set_view(View* view) {}
  virtual void draw(QPainter& painter, Rect bounds) {}
  virtual void mouse_down(const MouseEvent& e) {}
  virtual void mouse_dragged(const MouseEvent& e) {}
  virtual void mouse_up(const MouseEvent& e) {}
  virtual void mouse_moved(const MouseEvent& e) {}
  virtual void right_mouse_down(const MouseEvent& e) {}
  virtual void scroll_wheel(const ScrollEvent& e) {}
  virtual void cursor_update(const MouseEvent& e) {}
  virtual void key_down(const KeyEvent& e) {}
  // Key presses with the Command modifier come here first; answering true
  // consumes the key, false passes it on to key_down.
  virtual bool perform_key_equivalent(const KeyEvent& e) { return false; }
};

// A view made by the platform around the program's hooks.
class View {
 public:
  virtual ~View() = default;
  virtual void set_needs_display() = 0;
  virtual Rect bounds() const = 0;
  // The panel that shows the view; none once the panel is gone.
  virtual Panel* window() const = 0;
};

// Window levels: higher levels stay above lower ones.
constexpr int kLevelNormal = 0;
constexpr int kLevelFloating = 3;
constexpr int kLevelStatus = 25;
constexpr int kLevelToast = 27;
constexpr int kLevelPopUpMenu = 101;
constexpr int kLevelOverlay = 1000;  // above docks and task bars

class Panel {
 public:
  virtual ~Panel() = default;
  virtual void setLevel(int level) = 0;
  virtual void setOpaque(bool opaque) = 0;
  virtual void setHasShadow(bool shadow) = 0;
  virtual void setHidesOnDeactivate(bool hides) = 0;
  virtual void setAnimationBehavior(int behavior) = 0;
  virtual void setAcceptsMouseMovedEvents(bool accepts) = 0;
  virtual void setCollectionBehavior(uint64_t behavior) = 0;
  virtual void setIgnoresMouseEvents(bool ignores) = 0;
  virtual void setBackgroundClear() = 0;
  // Shows `image` (device pixels at `scale` per point) as the panel's
  // background, filling the panel.
  virtual void setBackgroundImage(ImageRef image, double scale) = 0;
  // A capsule of the toast material holding one line of white semibold
  // text, `label_origin` from the panel's bottom-left corner.
  virtual void setCapsuleLabel(const std::string& text, double font_size, Point label_origin, double corner_radius) = 0;
  // Adds a view filling the panel, which gets the panel's input.
  virtual std::shared_ptr<View> addView(std::shared_ptr<ViewHooks> hooks) = 0;
  virtual void makeFirstResponder(View* view) = 0;
  virtual void orderFrontRegardless() = 0;
  virtual void orderOut() = 0;
  virtual void makeKeyWindow() = 0;
  virtual bool isKeyWindow() const = 0;
  virtual bool isVisible() const = 0;
  virtual Rect frame() const = 0;  // screen coordinates
};

class PanelFactory {
 public:
  virtual ~PanelFactory() = default;
  // A borderless, non-activating panel that can take the keyboard;
  // `content_rect` in screen coordinates.
  virtual std::unique_ptr<Panel> make_key_panel(Rect content_rect) = 0;
  // A borderless, non-activating panel that never takes the keyboard.
  virtual std::unique_ptr<Panel> make_plain_panel(Rect content_rect) = 0;
  // The fitting size of one line of text in the system font, semibold.
  virtual Size label_fitting_size(const std::string& text, double font_size) const = 0;
};

}  // namespace kv
