// Borderless panels and the views inside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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
  // One frame may be drawn in several pieces, each a call of draw with the
  // painter clipped to its piece; begin_frame comes before the first, so
  // that every piece can show the same moment.
  virtual void begin_frame() {}
  virtual void draw(QPainter& painter, Rect bounds) {}
  virtual void mouse_down(const MouseEvent& e) {}
  virtual void mouse_dragged(const MouseEvent& e) {}
  virtual void mouse_up(const MouseEvent& e) {}
  virtual void mouse_moved(const MouseEvent& e) {}
  virtual void right_mouse_down(const MouseEvent& e) {}
  virtual void scroll_wheel(const ScrollEvent& e) {}
  // Whether scroll_wheel gets whole notches (true) or every step the
  // device sends (see ScrollEvent).
  virtual bool wants_whole_notches() const { return true; }
  virtual void magnify(const MagnifyEvent& e) {}
  virtual void cursor_update(const MouseEvent& e) {}
  virtual void key_down(const KeyEvent& e) {}
  // Key presses with the Command modifier come here first; answering true
  // consumes the key, false passes it on to key_down.
  virtual bool perform_key_equivalent(const KeyEvent& e) { return false; }
  // The user asked the window system to close the panel (a close key or
  // button of the window manager). The panel stays until the program
  // drops it.
  virtual void close_requested() {}
};

// A view made by the platform around the program's hooks.
class View {
 public:
  virtual ~View() = default;
  virtual void set_needs_display() = 0;
  // Only `rect` (view points) needs to be drawn again.
  virtual void set_needs_display_in_rect(Rect rect) = 0;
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

// What a panel is for; the window system is told, for its window rules and
// for assistive tools.
enum class PanelRole : uint8_t {
  Overlay,         // covers one display while a capture is edited
  Toast,           // a short message
  Pin,             // a captured image floating above other windows
  ScrollBorder,    // the frame around a scrolling capture's area
  ScrollControls,  // a scrolling capture's progress and buttons
};

// When a panel takes the keyboard.
enum class PanelKeyboard : uint8_t {
  Never,         // never, not even when clicked
  WhenTaken,     // when the program gives it the keyboard, or the user clicks it
  OnlyIfNeeded,  // only when the program gives it the keyboard; a click does not
};

// Nothing but the panel's view: it draws the whole panel.
struct NoBackground {};
// What lies beneath shows wherever the view draws nothing.
struct ClearBackground {};
// An image filling the panel, device pixels at `scale` per point; black
// where the image cannot be shown. An image of another size than the panel
// is stretched to it, smoothed; at its own size it shows pixel for pixel.
struct ImageBackground {
  ImageRef image;
  double scale = 1;
};
// The translucent dark material as a rounded shape filling the panel, with
// one line of white semibold text, `text_origin` from the panel's
// bottom-left corner.
struct CapsuleBackground {
  std::string text;
  double font_size = 14;
  Point text_origin;
  double corner_radius = 0;
  friend bool operator==(const CapsuleBackground&, const CapsuleBackground&) = default;
};
// Only a line of `line_width` points along the panel's edge, inside it,
// with rounded corners; the panel is shaped to the line, so everything
// within it is the screen beneath (also without a compositor).
struct OutlineBackground {
  uint32_t rgb = 0xFF3B30;  // 0xRRGGBB
  double line_width = 2.5;
  double corner_radius = 3;
  friend bool operator==(const OutlineBackground&, const OutlineBackground&) = default;
};
using PanelBackground =
    std::variant<NoBackground, ClearBackground, ImageBackground, CapsuleBackground, OutlineBackground>;

// A line of white text in the panel, which the program may change while
// the panel shows (Panel::set_label_text). Its frame is in the panel's own
// points, from its top-left corner, y downward.
struct PanelLabel {
  std::string text;
  Rect frame;
  double font_size = 13;
};

// A push button in the panel (frame as for labels). Its action runs on the
// main thread when the button is clicked, and for the default button also
// when Return or Enter is pressed while the panel has the keyboard. The
// action may drop the panel; nothing of the panel reaches it afterwards.
struct PanelButton {
  std::string title;
  Rect frame;
  bool is_default = false;
  std::function<void()> action;
};

// A line along the inside of the panel's edge, over the background: `width`
// points of grey `white` (0 black, 1 white) at opacity `alpha`. None when
// the width is 0.
struct PanelBorder {
  double width = 0;
  double white = 1;
  double alpha = 1;
  friend bool operator==(const PanelBorder&, const PanelBorder&) = default;
};

// Everything about a panel that the platform layer needs to make it. Every
// panel is borderless, never takes the focus when shown, never hides when
// the application is deactivated, appears without animation, is not
// released by closing, and its view gets every pointer move.
struct PanelDescription {
  PanelRole role = PanelRole::Pin;
  Rect frame;  // screen coordinates
  int level = kLevelNormal;
  PanelKeyboard keyboard = PanelKeyboard::Never;
  // Clicks and the wheel reach whatever lies beneath.
  bool passes_input_through = false;
  // Shows where the panel ends over content of its own colour: a soft
  // shadow around it where a compositing manager runs, else a hairline of
  // a dark tone inside its border.
  bool shadow = false;
  // Shown on every workspace, and beside full-screen windows.
  bool on_every_workspace = false;
  PanelBackground background = NoBackground{};
  PanelBorder border;
  // The view filling the panel, which gets the panel's input; none for a
  // panel that only shows its background.
  std::shared_ptr<ViewHooks> content;
  // Controls above the view and the background, in this order.
  std::vector<PanelLabel> labels;
  std::vector<PanelButton> buttons;
};

// A panel made from its description. Dropping it hides it at once; what
// the window system holds for it is freed after the running event handler
// returns, so a panel may be dropped from inside its own view's handlers.
class Panel {
 public:
  virtual ~Panel() = default;
  // The view made around the description's content; none without one.
  virtual std::shared_ptr<View> view() const = 0;
  // On screen, in front of the other panels of its level, without taking
  // the keyboard.
  virtual void show() = 0;
  // Off the screen. A panel that has the keyboard gives it back to the
  // window that had it before the panel took it, else to the window of the
  // program that had it last.
  virtual void hide() = 0;
  // The panel gets the keys, and its view first. Nothing for a panel that
  // never takes the keyboard, or one that is hidden.
  virtual void take_keyboard() = 0;
  virtual bool has_keyboard() const = 0;
  virtual bool is_visible() const = 0;
  // Screen coordinates: as last set, or where the user or the window
  // manager moved it since (its size is the one last set).
  virtual Rect frame() const = 0;
  // Moves and resizes the panel; its view follows and draws again.
  virtual void set_frame(Rect frame) = 0;
  // Shows `text` in label `index` of the description; nothing for a label
  // the panel does not have.
  virtual void set_label_text(size_t index, const std::string& text) {}
};

class PanelFactory {
 public:
  virtual ~PanelFactory() = default;
  virtual std::unique_ptr<Panel> make_panel(const PanelDescription& description) = 0;
  // The fitting size of one line of text in the system font, semibold.
  virtual Size label_fitting_size(const std::string& text, double font_size) const = 0;
};

}  // namespace kv
